// One device on the simulated bus: its endpoints, the requests pending on
// them, and the thread that calls its behaviour. The behaviour gets one call
// at a time: the bus thread performs commands, control requests and data the
// device could not send at once; a DATA IN request that finds the stream
// ready is answered on the submitting thread, as a driver completes a request
// whose data is there. A request's event is set after the device's lock is let
// go, and its end is published only after that, so an owner that has seen the
// end may free it.
// Thread-safe: every member may be called from any thread.
#pragma once

#include "platform/usb_driver.h"
#include "sim/usb_bus/usb_bus.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace sim {

class Sim_device;

// What the driver hands out for an open path.
struct Sim_handle {
    std::shared_ptr<Sim_device> device;
};

class Sim_device final : public Bus_link, public std::enable_shared_from_this<Sim_device> {
public:
    using Notify = std::function<void(Bus_event, const std::string& path)>;

    Sim_device(int number, const Device_identity& identity, std::shared_ptr<Device_behaviour> behaviour,
               Notify notify);
    ~Sim_device() override;

    const std::string& path() const { return path_; }
    bool present() const;

    // Starts the bus thread and plugs the device in.
    void start();
    // Unplugs and ends the bus thread; not from the device's own thread.
    void stop();
    bool unplug();
    bool plug_back();

    Sim_handle* open();
    void close(Sim_handle* handle);
    bool submit(Sim_handle* handle, platform::Usb_request& request);
    platform::Usb_outcome result(platform::Usb_request& request, std::uint32_t& bytes);
    void cancel(platform::Usb_request& request);
    std::uint32_t bus_speed(Sim_handle* handle);

    // Requests pending on an endpoint address: for 0, control requests; for the
    // command endpoint's OUT address, command transfers not yet taken.
    int pending_requests(std::uint8_t endpoint_address);
    // Held control requests, or command transfers, stay pending until cancelled, closed or unplugged.
    void hold_control(bool hold);
    void hold_commands(bool hold);
    void block_submissions(std::uint8_t endpoint_address, bool block,
                           std::optional<std::chrono::milliseconds> lasting = std::nullopt);
    int blocked_submissions();
    int replies_taken();
    std::vector<Logged_control> control_log();

    void data_ready() override;
    void late_reply(std::vector<std::uint8_t> reply) override;

private:
    enum class Work_kind { plugged, unplugged, command, control };
    struct Work {
        Work_kind kind;
        platform::Usb_request* request;
        std::uint64_t ticket = 0;
    };
    using Lock = std::unique_lock<std::mutex>;
    using Queue = std::deque<platform::Usb_request*>;

    void wait_while_blocked(Lock& lock, platform::Usb_request& request);
    void run();
    void perform(Lock& lock, const Work& work);
    bool data_wanted(std::chrono::steady_clock::time_point now) const;
    void serve_data(Lock& lock);
    void serve_replies();
    void queue_request(Work_kind kind, platform::Usb_request& request, bool held);
    std::uint64_t push_work(Work work);
    template <class Dropped>
    void drop_work(Dropped dropped);
    bool done(std::uint64_t ticket) const;
    void wait_done(Lock& lock, std::uint64_t ticket);
    void take_off_bus();
    void fail_pending();
    void complete(platform::Usb_request& request, bool succeeded, std::uint32_t data_bytes);
    void signal_completed(Lock& lock);

    const Device_identity identity_;
    const std::string path_;
    const std::shared_ptr<Device_behaviour> behaviour_;
    const Notify notify_;

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable changed_;   // a request's service or a work item ended
    std::condition_variable bus_work_;  // the bus thread has something to do
    bool present_ = false;
    std::uint64_t generation_ = 0;  // ends with every unplug and close: requests of an ended one fail
    bool behaviour_busy_ = false;   // a thread is inside a call of the behaviour
    platform::Usb_request* in_service_ = nullptr;  // the request the behaviour is answering
    std::vector<platform::Usb_request*> to_signal_;  // ended; their events are set once the lock is let go
    bool stopping_ = false;
    bool hold_control_ = false;
    bool hold_commands_ = false;
    std::optional<std::uint8_t> blocked_endpoint_;  // bulk submissions to it wait until it is cleared
    std::optional<std::chrono::steady_clock::time_point> blocked_until_;  // or until then
    int blocked_submissions_ = 0;                   // submitters waiting there now
    Sim_handle* open_handle_ = nullptr;
    std::deque<Work> work_;  // in ticket order; work taken off it ends with its request
    std::uint64_t work_pushed_ = 0;  // the ticket of the last work pushed
    std::uint64_t performing_ = 0;   // the ticket of the work the bus thread performs, or 0
    Queue command_in_;
    Queue data_in_;
    Queue other_in_;
    Queue held_;  // requests of a held kind
    std::deque<std::vector<std::uint8_t>> replies_;
    int replies_taken_ = 0;  // put into the host's requests
    bool ask_data_ = false;
    std::optional<std::chrono::steady_clock::time_point> retry_at_;
    std::vector<Logged_control> control_log_;
    std::thread thread_;
    std::thread::id thread_id_;
};

}  // namespace sim
