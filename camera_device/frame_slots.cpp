/*
 * Cuts the caller's buffer into slots and passes slot addresses between the acquisition thread and
 * caller threads through two queues. deliver fills a free slot and moves it to the ready queue,
 * while wait_frame and poll_frame take ready ones. Each thread's previous slot goes back to the
 * free queue on its next take. Each arm builds a new shared slot set with its own run number.
 * deliver and hand_out compare against the present set under mutex_, so a replaced set's slots are
 * neither written nor handed out.
 */
#include "camera_device/frame_slots.h"

#include "usb_driver/t_queue.h"

#include <cstring>

namespace camera_device {

namespace {

// How long deliver waits for a free slot before it drops the frame.
constexpr std::uint32_t free_slot_wait_ms = 10;
// wait_frame waits in steps this long so that it rechecks the stop and close flags between them.
constexpr std::uint32_t ready_wait_step_ms = 100;
// Extra bytes each slot gets when metadata is kept.
constexpr std::uint64_t metadata_room = 16384;

// Counts the callers inside a call for as long as it lasts.
class Inside {
public:
    // Counts up on construction and down on destruction, so every return from the caller's loop is
    // covered.
    explicit Inside(std::atomic<int>& count) : count_(count) { ++count_; }
    ~Inside() { --count_; }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

private:
    std::atomic<int>& count_;
};

}  // namespace

Slot_layout cut_slots(std::uint8_t* buffer, std::uint64_t size, const Frame_geometry& geometry, bool metadata)
{
    Slot_layout layout;
    // With metadata and 1000 frame bytes, pitch is 17384 and room 17256; without metadata, both
    // are 1000.
    layout.pitch = geometry.frame_bytes() + (metadata ? metadata_room : 0);
    layout.room = metadata ? layout.pitch - arm_reply_room : layout.pitch;
    // A null buffer, a zero room or a buffer too small for one slot leaves first null and count 0,
    // which arm rejects.
    if (!buffer || layout.room == 0 || size < arm_reply_room + layout.room)
        return layout;
    layout.first = buffer + arm_reply_room;
    // Only the last slot needs just its room, not a full pitch: 3 slots of 1000 need 128 + 3000
    // bytes, so (3128 - 128 - 1000) / 1000 + 1 = 3; with metadata, 3 × 17384 = 52152 bytes gives
    // (52152 - 128 - 17256) / 17384 + 1 = 3.
    layout.count = (size - arm_reply_room - layout.room) / layout.pitch + 1;
    return layout;
}

// Shared by set_ and by any thread still delivering or waiting on it, so its queues are destroyed
// only when the last holder lets go.
struct Frame_slots::Slot_set {
    Frame_geometry geometry;
    bool metadata = false;
    std::uint64_t room = 0;
    // The run number that deliver matches against Frame_run::run.
    std::uint64_t run = 0;
    t_queue* free_queue = t_queue_create(0, T_QUEUE_PORT);
    t_queue* ready_queue = t_queue_create(0, T_QUEUE_PORT);

    ~Slot_set()
    {
        t_queue_destroy(free_queue);
        t_queue_destroy(ready_queue);
    }
};

bool Frame_slots::arm(const Slot_layout& layout, const Frame_geometry& geometry, bool metadata)
{
    // The old slots are dropped and taken_ cleared before the new set exists, so no slot of the
    // old set is handed out after this.
    retire();
    stop_ = false;
    if (!layout.first || layout.count == 0)
        return false;
    auto set = std::make_shared<Slot_set>();
    if (!set->free_queue || !set->ready_queue)
        return false;
    set->geometry = geometry;
    set->metadata = metadata;
    set->room = layout.room;
    // Every slot starts free; since first is non-null, no slot address is 0, which the queues use
    // as "nothing".
    for (std::uint64_t k = 0; k < layout.count; ++k)
        t_enqueue(set->free_queue, reinterpret_cast<std::uint64_t>(layout.first + k * layout.pitch));
    {
        std::lock_guard lock(mutex_);
        // runs_ is pre-incremented, so the first run is 1 and run 0 stays free for stopped-run
        // frames.
        set->run = ++runs_;
        set_ = std::move(set);
        accepting_ = true;
        // run_geometry_ still holds the previous run here, so it must be copied before it is
        // overwritten.
        if (boundary_.armed())
            bound_geometry_ = run_geometry_;
        run_geometry_ = geometry;
    }
    // Wakes a wait_frame that sleeps for want of a set.
    armed_.set();
    return true;
}

void Frame_slots::stop()
{
    std::shared_ptr<Slot_set> set;
    {
        std::lock_guard lock(mutex_);
        // Only the first stop of a run records its stop time.
        if (accepting_)
            boundary_.stopped(Run_boundary::Clock::now());
        accepting_ = false;
        set = set_;
    }
    // Set outside the lock; wait_frame consumes it with exchange, so each stop releases one waiter
    // through the flag.
    stop_ = true;
    // One 0 for a waiter, one for each poll waiting now: no more frames come.
    if (set)
        for (int k = 0, n = 1 + polling_.load(); k < n; ++k)
            t_enqueue(set->ready_queue, 0);
    armed_.set();
}

// old is declared before the lock, so it is destroyed after the lock is released, and the queues
// of a last reference are torn down outside it.
void Frame_slots::retire()
{
    std::shared_ptr<Slot_set> old;
    std::lock_guard lock(mutex_);
    old = std::move(set_);
    taken_.clear();
    accepting_ = false;
}

void Frame_slots::close()
{
    // Set before stop, so a waiter woken by the stop's 0 entry already sees it and keeps returning
    // 0.
    closed_ = true;
    stop();
    retire();
}

void Frame_slots::camera_left()
{
    // Set before stop, so poll_frame, which reads it under the lock, stops waiting from now on.
    left_ = true;
    stop();
}

std::optional<Frame_run> Frame_slots::frame_started(std::optional<std::uint32_t> frame_count)
{
    std::lock_guard lock(mutex_);
    // A frame taken for an earlier run gets run 0 and that run's geometry, so deliver never
    // accepts it.
    if (!boundary_.present_run(frame_count, Run_boundary::Clock::now()))
        return Frame_run{bound_geometry_, 0};
    if (!accepting_)
        return std::nullopt;
    // accepting_ is only true while set_ is non-null, since arm sets both and retire clears both.
    return Frame_run{set_->geometry, set_->run};
}

void Frame_slots::frame_unrecognised()
{
    std::lock_guard lock(mutex_);
    boundary_.unrecognised_start(Run_boundary::Clock::now());
}

bool Frame_slots::deliver(const Frame_run& run, const Assembled_frame& frame)
{
    // The wait for a free slot is made without the lock, so that a caller
    // giving its slot back meanwhile is not held up and the frame not dropped.
    std::shared_ptr<Slot_set> set = slot_set();
    // A frame from an earlier run, including run 0, which no set carries, is not delivered.
    if (!set || set->run != run.run)
        return false;
    std::uint64_t slot = t_dequeue_wait(set->free_queue, free_slot_wait_ms);
    if (!slot)
        return false;
    std::lock_guard lock(mutex_);
    // arm or retire may have replaced the set during the wait; the slot taken belongs to a set
    // nobody reads any more.
    if (set != set_)
        return false;  // the slots were replaced: this one is no longer to be written
    // Without metadata, the leading block_bytes are skipped, so only the image is copied.
    auto bytes = set_->metadata ? frame.bytes : frame.bytes.subspan(frame.block_bytes);
    if (!accepting_ || bytes.size() > set_->room) {
        t_enqueue(set_->free_queue, slot);
        return false;
    }
    // The copy runs under the lock, so once retire or stop has returned, no copy is still in
    // progress.
    std::memcpy(reinterpret_cast<void*>(slot), bytes.data(), bytes.size());
    t_enqueue(set_->ready_queue, slot);
    return true;
}

std::uint64_t Frame_slots::wait_frame()
{
    Inside waiting(waiting_);
    for (;;) {
        if (stop_.exchange(false) || closed_)
            return 0;
        auto set = slot_set();
        if (!set) {
            // No set yet: sleep until an arm or a stop sets the event, at most 100 ms, then check
            // the flags again.
            armed_.wait(ready_wait_step_ms);
            continue;
        }
        std::uint64_t slot = t_dequeue_wait(set->ready_queue, ready_wait_step_ms);
        // A 0 (timeout or a stop's marker) or a replaced set loops back to the flag check.
        if (slot && hand_out(set, slot))
            return slot;
    }
}

std::uint64_t Frame_slots::poll_frame(std::uint32_t milliseconds)
{
    // Counted before stop reads polling_, so a poll already inside receives its own 0 entry.
    Inside polling(polling_);
    std::shared_ptr<Slot_set> set;
    {
        std::lock_guard lock(mutex_);
        set = set_;
        if (!accepting_ || left_)
            milliseconds = 0;  // stopped, or the camera left: nothing more comes
    }
    std::uint64_t slot = set ? t_dequeue_wait(set->ready_queue, milliseconds) : 0;
    // Even a poll that finds nothing returns this thread's previous slot to the free queue.
    return hand_out(set, slot) ? slot : 0;
}

bool Frame_slots::accepting() const
{
    std::lock_guard lock(mutex_);
    return accepting_;
}

std::shared_ptr<Frame_slots::Slot_set> Frame_slots::slot_set() const
{
    std::lock_guard lock(mutex_);
    return set_;
}

// Gives the calling thread's previous slot back to the free queue and hands
// it the new one (0 for a poll that found none); false when the slots were
// replaced meanwhile.
bool Frame_slots::hand_out(const std::shared_ptr<Slot_set>& set, std::uint64_t slot)
{
    std::lock_guard lock(mutex_);
    if (!set || set != set_)
        return false;
    auto taken = taken_.find(std::this_thread::get_id());
    if (taken != taken_.end()) {
        // taken_ is cleared whenever the set is replaced, so the previous slot always belongs to
        // this set.
        t_enqueue(set->free_queue, taken->second);
        taken_.erase(taken);
    }
    if (slot)
        taken_.emplace(std::this_thread::get_id(), slot);
    return true;
}

}  // namespace camera_device
