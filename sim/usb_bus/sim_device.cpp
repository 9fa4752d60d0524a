/*
 * Runs one simulated device: its bus thread performs queued work (plug and unplug notices, control
 * and command transfers) by calling the behaviour with the lock let go, and fills DATA IN requests
 * from next_data. A submitting thread fills DATA IN itself when the behaviour is idle and no work
 * is queued. A request ends through complete, which marks it completing and queues it;
 * signal_completed then sets its event outside the lock and publishes the final phase that result
 * and cancel read. generation_ grows on close and unplug, so a transfer that spans either fails.
 * mutex_ guards all state; bus_work_ wakes the bus thread and changed_ wakes every other waiter.
 */
#include "sim/usb_bus/sim_device.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>

namespace sim {

namespace {

// completing: ended, its event not yet set; the owner must not take it back yet.
enum class Phase : std::uint32_t { idle, pending, completing, succeeded, failed };

// The bus's bookkeeping, kept in the request's driver state. The phase is read
// without the device's lock: an owner learns a request's end from it alone.
struct Request_state {
    std::atomic<Phase> phase{Phase::pending};
    // Only meaningful once the phase is completing; bytes counts the header as well as the data.
    Phase outcome = Phase::pending;  // what completing becomes
    std::uint32_t bytes = 0;
};
// submit builds this state in the request's driver_state storage, so it must fit there and need no
// stricter alignment than the request.
static_assert(sizeof(Request_state) <= sizeof(platform::Usb_request::driver_state));
static_assert(alignof(Request_state) <= alignof(platform::Usb_request));

Request_state& state_of(platform::Usb_request& request)
{
    // std::launder because the object was made by placement new in raw storage.
    return *std::launder(reinterpret_cast<Request_state*>(request.driver_state));
}

// The phase once any signal under way has been given.
Phase settled_phase(platform::Usb_request& request)
{
    Phase phase;
    // Spins only for the short gap between the event being set and the final phase being stored;
    // the acquire load pairs with the release store in signal_completed, so outcome and bytes
    // written before it are seen.
    while ((phase = state_of(request).phase.load(std::memory_order_acquire)) == Phase::completing)
        std::this_thread::yield();
    return phase;
}

platform::Usb_transfer_header& header_of(platform::Usb_request& request)
{
    return *static_cast<platform::Usb_transfer_header*>(request.buffer);
}

std::uint8_t* data_of(platform::Usb_request& request)
{
    return static_cast<std::uint8_t*>(request.buffer) + platform::usb_transfer_header_size;
}

std::string path_for(int number, const Device_identity& identity)
{
    char path[128];
    // Vendor 0x1234, product 0xabcd and number 3 give "...usb#vid_1234&pid_abcd#sim0003#{...}";
    // snprintf cuts anything past 127 characters.
    std::snprintf(path, sizeof path, "\\\\?\\usb#vid_%04x&pid_%04x#sim%04d#{ae18aa60-7f6a-11d4-97dd-00010229b959}",
                  identity.vendor_id, identity.product_id, number);
    return path;
}

}  // namespace

Sim_device::Sim_device(int number, const Device_identity& identity, std::shared_ptr<Device_behaviour> behaviour,
                       Notify notify)
    : identity_(identity), path_(path_for(number, identity)), behaviour_(std::move(behaviour)),
      notify_(std::move(notify))
{
}

Sim_device::~Sim_device()
{
    // Joins the bus thread before the members it uses are destroyed.
    if (thread_.joinable())
        stop();
}

bool Sim_device::present() const
{
    std::lock_guard lock(mutex_);
    return present_;
}

void Sim_device::start()
{
    // The thread may take the lock first; with present_ false and no work it only waits, so
    // thread_id_ and present_ are set before it acts.
    thread_ = std::thread(&Sim_device::run, this);
    Lock lock(mutex_);
    thread_id_ = thread_.get_id();
    present_ = true;
    // Returns once the behaviour heard plugged and the arrival notice went out.
    wait_done(lock, push_work({Work_kind::plugged, nullptr}));
}

void Sim_device::stop()
{
    {
        Lock lock(mutex_);
        // run performs every queued item before it checks stopping_, so the unplugged work pushed
        // here still reaches the behaviour and the departure notice goes out.
        if (present_)
            take_off_bus();
        stopping_ = true;
        bus_work_.notify_one();
        changed_.notify_all();
        signal_completed(lock);
    }
    // Outside the lock: run needs the lock to drain its queue and return.
    thread_.join();
}

bool Sim_device::unplug()
{
    Lock lock(mutex_);
    if (!present_)
        return false;
    take_off_bus();
    signal_completed(lock);
    // work_pushed_ is the ticket of the unplugged work just pushed.
    wait_done(lock, work_pushed_);
    return true;
}

bool Sim_device::plug_back()
{
    Lock lock(mutex_);
    // A stopping device's thread is ending and would never perform the plugged work.
    if (present_ || stopping_)
        return false;
    present_ = true;
    wait_done(lock, push_work({Work_kind::plugged, nullptr}));
    return true;
}

Sim_handle* Sim_device::open()
{
    std::lock_guard lock(mutex_);
    if (!present_ || open_handle_)
        return nullptr;
    // One handle at a time; it holds a shared_ptr, so the device must itself be owned by one and
    // outlives the open handle.
    open_handle_ = new Sim_handle{shared_from_this()};
    return open_handle_;
}

void Sim_device::close(Sim_handle* handle)
{
    Lock lock(mutex_);
    if (open_handle_ == handle) {
        open_handle_ = nullptr;
        // A transfer the behaviour is serving now sees the changed generation when it returns and
        // fails.
        ++generation_;
        fail_pending();
        replies_.clear();
    }
    signal_completed(lock);
    // Waits until no request is in the behaviour's hands, so none of this handle's buffers is
    // written after close returns.
    changed_.wait(lock, [&] { return in_service_ == nullptr; });
}

bool Sim_device::submit(Sim_handle* handle, platform::Usb_request& request)
{
    Lock lock(mutex_);
    // Waits before the checks below, so a device unplugged or closed meanwhile refuses the
    // request.
    wait_while_blocked(lock, request);
    if (!present_ || handle != open_handle_)
        return false;
    // Fresh state for each submission: phase pending.
    new (request.driver_state) Request_state;
    const platform::Usb_transfer_header& header = header_of(request);
    if (request.code == platform::usb_request_control) {
        queue_request(Work_kind::control, request, hold_control_);
        return true;
    }
    std::uint8_t endpoint = header.endpoint & 0x7F;
    // OUT to any endpoint but the command one succeeds at once, its data dropped.
    if (!(header.endpoint & 0x80)) {
        if (endpoint == command_endpoint)
            queue_request(Work_kind::command, request, hold_commands_);
        else
            complete(request, true, header.buffer_length);
    } else if (endpoint == command_endpoint) {
        // A reply already waiting completes it at once.
        command_in_.push_back(&request);
        serve_replies();
    } else if (endpoint == data_endpoint) {
        data_in_.push_back(&request);
        auto now = std::chrono::steady_clock::now();
        // Asks next_data unless a retry time the behaviour gave is still ahead.
        if (!retry_at_ || now >= *retry_at_)
            ask_data_ = true;
        // The bus thread serves only what cannot be served here and now.
        if (!behaviour_busy_ && work_.empty() && data_wanted(now))
            serve_data(lock);
    } else {
        // Stays pending until cancelled, closed or unplugged.
        other_in_.push_back(&request);
    }
    signal_completed(lock);
    return true;
}

platform::Usb_outcome Sim_device::result(platform::Usb_request& request, std::uint32_t& bytes)
{
    // Reads only the phase, never the lock; on pending, bytes is left untouched.
    Phase phase = settled_phase(request);
    if (phase == Phase::succeeded) {
        bytes = state_of(request).bytes;
        return platform::Usb_outcome::succeeded;
    }
    return phase == Phase::failed ? platform::Usb_outcome::failed : platform::Usb_outcome::pending;
}

void Sim_device::cancel(platform::Usb_request& request)
{
    Lock lock(mutex_);
    // Waits out any behaviour call serving this request, so it is never removed while being
    // filled.
    changed_.wait(lock, [&] { return in_service_ != &request; });
    // A request already completing or ended is not taken back, only waited for below.
    if (state_of(request).phase.load() == Phase::pending) {
        for (Queue* queue : {&command_in_, &data_in_, &other_in_, &held_})
            queue->erase(std::remove(queue->begin(), queue->end(), &request), queue->end());
        drop_work([&](const Work& work) { return work.request == &request; });
        complete(request, false, 0);
    }
    signal_completed(lock);
    lock.unlock();
    // cancel returns only once the final phase is published.
    settled_phase(request);
}

std::uint32_t Sim_device::bus_speed(Sim_handle* handle)
{
    std::lock_guard lock(mutex_);
    // 0 for a device no longer present or a stale handle.
    return present_ && handle == open_handle_ ? identity_.bus_speed : 0;
}

int Sim_device::pending_requests(std::uint8_t endpoint_address)
{
    std::lock_guard lock(mutex_);
    auto on_endpoint = [&](platform::Usb_request* request) {
        return header_of(*request).endpoint == endpoint_address;
    };
    auto of_kind = [&](Work_kind kind) {
        bool control = kind == Work_kind::control;
        // held_ holds both control and command requests, told apart by request code; work being
        // performed right now is not counted.
        auto held = std::count_if(held_.begin(), held_.end(), [&](platform::Usb_request* request) {
            return (request->code == platform::usb_request_control) == control;
        });
        auto queued = std::count_if(work_.begin(), work_.end(), [&](const Work& w) { return w.kind == kind; });
        return static_cast<int>(held + queued);
    };
    if (endpoint_address == 0)
        return of_kind(Work_kind::control);
    if (endpoint_address == command_endpoint)
        return of_kind(Work_kind::command);
    if (endpoint_address == (0x80 | command_endpoint))
        return static_cast<int>(command_in_.size());
    if (endpoint_address == (0x80 | data_endpoint))
        return static_cast<int>(data_in_.size());
    // The whole address, direction bit included, must match.
    return static_cast<int>(std::count_if(other_in_.begin(), other_in_.end(), on_endpoint));
}

void Sim_device::hold_control(bool hold)
{
    std::lock_guard lock(mutex_);
    hold_control_ = hold;
}

void Sim_device::hold_commands(bool hold)
{
    std::lock_guard lock(mutex_);
    hold_commands_ = hold;
}

void Sim_device::block_submissions(std::uint8_t endpoint_address, bool block,
                                   std::optional<std::chrono::milliseconds> lasting)
{
    std::lock_guard lock(mutex_);
    if (block)
        blocked_endpoint_ = endpoint_address;
    else
        blocked_endpoint_.reset();
    // Every call clears an earlier deadline.
    blocked_until_.reset();
    if (block && lasting)
        blocked_until_ = std::chrono::steady_clock::now() + *lasting;
    // Wakes submitters in wait_while_blocked to check again.
    changed_.notify_all();
}

int Sim_device::replies_taken()
{
    std::lock_guard lock(mutex_);
    return replies_taken_;
}

int Sim_device::blocked_submissions()
{
    std::lock_guard lock(mutex_);
    return blocked_submissions_;
}

// The submitting thread is held up here, its request not yet under way, as a
// thread starved of the processor would be; the lock is let go meanwhile.
void Sim_device::wait_while_blocked(Lock& lock, platform::Usb_request& request)
{
    auto blocked = [&] {
        // stopping_ releases every waiter, so stop is never held up by a blocked submission.
        return !stopping_ && request.code == platform::usb_request_bulk &&
               blocked_endpoint_ == header_of(request).endpoint &&
               (!blocked_until_ || std::chrono::steady_clock::now() < *blocked_until_);
    };
    if (!blocked())
        return;
    ++blocked_submissions_;
    while (blocked()) {
        // With a deadline the wait times out, and blocked() then finds the clock past it.
        if (blocked_until_)
            changed_.wait_until(lock, *blocked_until_);
        else
            changed_.wait(lock);
    }
    --blocked_submissions_;
}

std::vector<Logged_control> Sim_device::control_log()
{
    std::lock_guard lock(mutex_);
    return control_log_;
}

void Sim_device::data_ready()
{
    std::lock_guard lock(mutex_);
    // Behaviour calls run with mutex_ let go, so this may be called from inside them; the bus
    // thread calls next_data.
    ask_data_ = true;
    bus_work_.notify_one();
}

void Sim_device::late_reply(std::vector<std::uint8_t> reply)
{
    Lock lock(mutex_);
    if (!present_)
        return;
    replies_.push_back(std::move(reply));
    serve_replies();
    signal_completed(lock);
}

void Sim_device::run()
{
    Lock lock(mutex_);
    for (;;) {
        signal_completed(lock);
        // Another thread is inside the behaviour, serving data from submit; serve_data wakes this
        // thread when it leaves.
        if (behaviour_busy_) {
            bus_work_.wait(lock);  // the thread in the behaviour wakes this one when it leaves
            continue;
        }
        // Queued work goes before stopping and before data, so unplugged work pushed by stop is
        // still performed.
        if (!work_.empty()) {
            Work work = work_.front();
            work_.pop_front();
            performing_ = work.ticket;
            perform(lock, work);
            performing_ = 0;
            changed_.notify_all();
            continue;
        }
        if (stopping_)
            return;
        auto now = std::chrono::steady_clock::now();
        if (retry_at_ && now >= *retry_at_) {
            retry_at_.reset();
            ask_data_ = true;
        }
        if (data_wanted(now)) {
            serve_data(lock);
            continue;
        }
        if (retry_at_)
            bus_work_.wait_until(lock, *retry_at_);
        else
            bus_work_.wait(lock);
    }
}

void Sim_device::perform(Lock& lock, const Work& work)
{
    // Marks the behaviour in use while the lock is let go: submit will not serve data and run will
    // not start other work meanwhile, which keeps calls into one behaviour one at a time.
    behaviour_busy_ = true;
    if (work.kind == Work_kind::plugged || work.kind == Work_kind::unplugged) {
        lock.unlock();
        if (work.kind == Work_kind::plugged)
            behaviour_->plugged(*this);
        else
            behaviour_->unplugged();
        // The notify callback runs on the bus thread without the lock.
        notify_(work.kind == Work_kind::plugged ? Bus_event::arrival : Bus_event::departure, path_);
        lock.lock();
        behaviour_busy_ = false;
        return;
    }
    platform::Usb_request& request = *work.request;
    const platform::Usb_transfer_header& header = header_of(request);
    // Snapshot: a close or unplug during the behaviour call grows generation_ and the transfer
    // fails.
    std::uint64_t generation = generation_;
    in_service_ = &request;
    if (work.kind == Work_kind::command) {
        std::span<const std::uint8_t> bytes(data_of(request), header.buffer_length);
        lock.unlock();
        auto reply = behaviour_->command(bytes);
        lock.lock();
        // A command that reached the behaviour before a close or unplug fails, and its reply is
        // dropped.
        bool delivered = generation == generation_;
        complete(request, delivered, delivered ? header.buffer_length : 0);
        if (delivered && reply) {
            replies_.push_back(std::move(*reply));
            serve_replies();
        }
    } else {
        Control_setup setup{header.request_type, header.request, header.value, header.index, header.length};
        std::span<std::uint8_t> data(data_of(request), header.length);
        bool to_device = !(setup.request_type & 0x80);
        // Only host-to-device data is logged, copied before the behaviour may write into the
        // buffer.
        control_log_.push_back({setup, to_device ? std::vector<std::uint8_t>(data.begin(), data.end())
                                                 : std::vector<std::uint8_t>()});
        lock.unlock();
        auto answered = behaviour_->control(setup, data);
        lock.lock();
        // A stall, or an answer beyond wLength, fails it: wLength 8 answered with 12 fails with 0
        // bytes.
        bool delivered = generation == generation_ && answered && *answered <= header.length;
        complete(request, delivered, delivered ? static_cast<std::uint32_t>(*answered) : 0);
    }
    in_service_ = nullptr;
    behaviour_busy_ = false;
}

bool Sim_device::data_wanted(std::chrono::steady_clock::time_point now) const
{
    // True when present, a DATA IN request waits, and the behaviour was asked or its retry time
    // has come.
    return present_ && !data_in_.empty() && (ask_data_ || (retry_at_ && now >= *retry_at_));
}

// Completes DATA IN requests, oldest first, while the behaviour has units;
// each is signalled as soon as it is filled.
void Sim_device::serve_data(Lock& lock)
{
    behaviour_busy_ = true;
    // Any retry time after this comes only from this round's answers.
    retry_at_.reset();
    bool retry_set = false;
    for (;;) {
        signal_completed(lock);
        if (!present_ || data_in_.empty())
            break;
        platform::Usb_request& request = *data_in_.front();
        // A buffer that cannot hold a whole unit fails at once, and the next request is tried.
        if (header_of(request).buffer_length < data_unit_size) {
            data_in_.pop_front();
            complete(request, false, 0);  // a unit would overflow it
            continue;
        }
        std::uint64_t generation = generation_;
        in_service_ = &request;
        lock.unlock();
        Data_answer answer = behaviour_->next_data(std::span<std::uint8_t>(data_of(request), data_unit_size));
        lock.lock();
        in_service_ = nullptr;
        changed_.notify_all();
        bool same_connection = generation == generation_;
        // A 0-byte answer leaves the request at the front for the next ask; after a close or
        // unplug it fails instead.
        if (answer.bytes > 0 || !same_connection) {
            data_in_.pop_front();
            complete(request, same_connection,
                     static_cast<std::uint32_t>(std::min(answer.bytes, data_unit_size)));
        }
        if (!same_connection)
            break;
        if (answer.leave_bus) {
            // The request left unfilled and all others fail in take_off_bus.
            take_off_bus();
            break;
        }
        if (answer.bytes == 0) {
            // Waits for data_ready or the retry time.
            ask_data_ = false;
            retry_at_ = answer.retry_at;
            retry_set = retry_at_.has_value();
            break;
        }
    }
    behaviour_busy_ = false;
    // The bus thread waits for the behaviour to be free, or must now keep the time to ask again.
    if (std::this_thread::get_id() != thread_id_ && (retry_set || !work_.empty()))
        bus_work_.notify_one();
}

// Completes pending command IN requests with the replies waiting, in order.
void Sim_device::serve_replies()
{
    while (!replies_.empty() && !command_in_.empty()) {
        platform::Usb_request& request = *command_in_.front();
        command_in_.pop_front();
        const std::vector<std::uint8_t>& reply = replies_.front();
        // A 100-byte reply into a 64-byte buffer sends 64 and still succeeds; the rest is dropped.
        std::size_t bytes = std::min<std::size_t>(reply.size(), header_of(request).buffer_length);
        std::copy_n(reply.begin(), bytes, data_of(request));
        complete(request, true, static_cast<std::uint32_t>(bytes));
        replies_.pop_front();
        ++replies_taken_;
    }
}

void Sim_device::queue_request(Work_kind kind, platform::Usb_request& request, bool held)
{
    if (held)
        held_.push_back(&request);
    else
        push_work({kind, &request});
}

std::uint64_t Sim_device::push_work(Work work)
{
    // Tickets start at 1 and only grow, so queue order is ticket order, which done relies on.
    work.ticket = ++work_pushed_;
    work_.push_back(work);
    bus_work_.notify_one();
    return work.ticket;
}

// Work taken off the queue unperformed is done as well: its waiters go on.
template <class Dropped>
void Sim_device::drop_work(Dropped dropped)
{
    work_.erase(std::remove_if(work_.begin(), work_.end(), dropped), work_.end());
    changed_.notify_all();
}

// Work up to the ticket is done once none of it is queued or being performed.
bool Sim_device::done(std::uint64_t ticket) const
{
    // performing_ is 0 when nothing is under way.
    bool performing = performing_ != 0 && performing_ <= ticket;
    // With ticket 7 at the front and nothing performing, every ticket up to 6 is done.
    return !performing && (work_.empty() || work_.front().ticket > ticket);
}

void Sim_device::wait_done(Lock& lock, std::uint64_t ticket)
{
    // The bus thread waiting on its own work would never wake.
    if (std::this_thread::get_id() == thread_id_)
        return;
    changed_.wait(lock, [&] { return done(ticket); });
}

void Sim_device::take_off_bus()
{
    present_ = false;
    ++generation_;
    // Later submits with the old handle fail; the host needs plug_back and a new open.
    open_handle_ = nullptr;
    fail_pending();
    replies_.clear();
    ask_data_ = false;
    retry_at_.reset();
    push_work({Work_kind::unplugged, nullptr});
}

// Fails every request not being served right now; that one ends when its service does.
void Sim_device::fail_pending()
{
    for (Queue* queue : {&command_in_, &data_in_, &other_in_, &held_}) {
        Queue kept;
        for (platform::Usb_request* request : *queue) {
            // That one ends in perform or serve_data, which find the generation changed.
            if (request == in_service_)
                kept.push_back(request);
            else
                complete(*request, false, 0);
        }
        queue->swap(kept);
    }
    for (const Work& work : work_)
        if (work.request)
            complete(*work.request, false, 0);
    // Plug and unplug work carries no request and stays queued.
    drop_work([](const Work& work) { return work.request != nullptr; });
}

// Under the lock: the request has ended with data_bytes behind its header;
// signal_completed tells its owner. The driver counts the header too.
void Sim_device::complete(platform::Usb_request& request, bool succeeded, std::uint32_t data_bytes)
{
    Request_state& state = state_of(request);
    state.outcome = succeeded ? Phase::succeeded : Phase::failed;
    // With an H-byte header and 64 data bytes, bytes is H + 64.
    state.bytes = succeeded ? platform::usb_transfer_header_size + data_bytes : 0;
    // Relaxed: signal_completed publishes the final phase with release after the event is set.
    state.phase.store(Phase::completing, std::memory_order_relaxed);
    to_signal_.push_back(&request);
}

// Sets the events of the requests that ended, each with the lock let go, and
// only then publishes each end: once its owner sees it, nothing here touches it.
void Sim_device::signal_completed(Lock& lock)
{
    while (!to_signal_.empty()) {
        // Signalled newest first.
        platform::Usb_request& request = *to_signal_.back();
        to_signal_.pop_back();
        lock.unlock();
        // Event first, phase after: once the owner sees the final phase it may reuse the request,
        // so nothing here touches it afterwards.
        request.event->set();
        Request_state& state = state_of(request);
        state.phase.store(state.outcome, std::memory_order_release);
        lock.lock();
    }
}

}  // namespace sim
