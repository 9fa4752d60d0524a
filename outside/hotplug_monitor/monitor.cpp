// The hot-plug monitor stand-in: listens to the simulated USB bus and tells
// subscribers of arrivals and departures on a thread of its own, so that a
// subscriber may talk to the device that just arrived.
#include "monitor.h"

#include "sim/usb_bus/kx_sim_usb_bus.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Subscriber {
    std::uint32_t vendor_id;
    std::uint32_t product_id;
    hotplug_callback_fn callback;
};

struct Bus_event {
    int kind;
    std::string path;
};

// Reads the four hexadecimal digits after "vid_" or "pid_" (any letter case); -1 when absent.
long id_in_path(const std::string& path, const char* key)
{
    std::string upper = path;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::size_t at = upper.find(key);
    if (at == std::string::npos)
        return -1;
    return std::strtol(upper.substr(at + 4, 4).c_str(), nullptr, 16);
}

// Thread contract: the bus's threads post events, the monitor's thread calls
// subscribers, open/close/subscribe come from any thread.
class Monitor {
public:
    void open()
    {
        std::lock_guard lock(mutex_);
        if (opens_++ > 0)
            return;
        stopping_ = false;
        thread_ = std::thread([this] { run(); });
        subscription_ = kx_sim_usb_bus_subscribe(&Monitor::listen, this);
    }

    void close()
    {
        std::thread ending;
        {
            std::lock_guard lock(mutex_);
            if (opens_ == 0 || --opens_ > 0)
                return;
            kx_sim_usb_bus_unsubscribe(subscription_);
            stopping_ = true;
            ending = std::move(thread_);
        }
        changed_.notify_all();
        ending.join();
        std::lock_guard lock(mutex_);
        subscribers_.clear();
        events_.clear();
    }

    void subscribe(const Subscriber& subscriber)
    {
        std::lock_guard lock(mutex_);
        subscribers_.push_back(subscriber);
    }

private:
    static void listen(void* context, int kind, const char* path)
    {
        auto* monitor = static_cast<Monitor*>(context);
        {
            std::lock_guard lock(monitor->mutex_);
            monitor->events_.push_back({kind, path ? path : ""});
        }
        monitor->changed_.notify_all();
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || !events_.empty(); });
            if (stopping_)
                return;
            Bus_event event = std::move(events_.front());
            events_.pop_front();
            std::vector<Subscriber> subscribers = subscribers_;
            lock.unlock();
            tell(subscribers, event);
            lock.lock();
        }
    }

    static void tell(const std::vector<Subscriber>& subscribers, const Bus_event& event)
    {
        int hotplug_event = event.kind == KX_SIM_USB_ARRIVAL ? HOTPLUG_CONNECT : HOTPLUG_DISCONNECT;
        long vendor = id_in_path(event.path, "VID_");
        long product = id_in_path(event.path, "PID_");
        for (const Subscriber& s : subscribers)
            if (vendor == static_cast<long>(s.vendor_id) && product == static_cast<long>(s.product_id))
                s.callback(hotplug_event, event.path.c_str());
    }

    std::mutex mutex_;  // guards everything below
    std::condition_variable changed_;
    int opens_ = 0;
    bool stopping_ = false;
    int subscription_ = 0;
    std::thread thread_;
    std::vector<Subscriber> subscribers_;
    std::deque<Bus_event> events_;
};

Monitor monitor;

}  // namespace

namespace hotplug_monitor {

void open() { monitor.open(); }
void close() { monitor.close(); }
void subscribe(std::uint32_t vendor_id, std::uint32_t product_id, hotplug_callback_fn callback)
{
    monitor.subscribe({vendor_id, product_id, callback});
}

}  // namespace hotplug_monitor

