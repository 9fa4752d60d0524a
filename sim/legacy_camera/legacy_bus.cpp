/*
 * Keeps the process-wide rack of simulated cameras and delivers plug events. add gives each camera
 * the next port of its interface type, and set_plugged powers a camera up or down, then queues an
 * event for the listeners of that type that exist at that moment. A delivering thread runs while
 * anyone listens: listen starts it, and the last unlisten retires it by bumping the generation.
 * The retired thread is joined outside the lock, or by the next listen when it retired itself from
 * inside a listener. One mutex guards every member of the rack and is released around each
 * listener call.
 */
#include "sim/legacy_camera/legacy_bus.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace sim::legacy::bus {
namespace {

// The arrays below are indexed directly by interface type, so the slots below
// KX_SIM_LEGACY_FRAMEGRABBER stay unused.
constexpr int interface_slots = KX_SIM_LEGACY_USB + 1;

struct Racked {
    // The rack's shared ownership keeps the camera alive while it is racked; remove drops it.
    std::shared_ptr<Legacy_camera> camera;
    int interface_type;
    int port;
    bool plugged = false;
};

struct Listener {
    int interface_type;
    kx_sim_legacy_listener call;
    void* context;
};

// Heard only by those listening when it happened: one who listens later
// hears nothing that was queued before.
struct Plug_event {
    int event, port;
    // The ids listening for this interface type when the event was queued; deliver looks each up
    // again and skips one that was unlistened since.
    std::vector<int> listeners;
};

// Thread contract: mutex guards every member; listeners run on thread without it.
struct Rack {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Racked> cameras;
    std::array<int, interface_slots> next_port{};
    std::array<std::optional<int>, interface_slots> forced{};
    std::map<int, Listener> listeners;
    int last_listener = 0;
    std::deque<Plug_event> events;
    // unlisten waits on changed until this no longer holds its id, so it returns only after an
    // ongoing call of that listener ends.
    int calling = 0;  // the listener being called, 0 for none
    // The delivering thread runs while its generation is current; a retired
    // one finishes its call and ends.
    std::uint64_t generation = 0;
    // True from the moment listen starts a thread until retire; thread may still hold a retired
    // thread that is finishing, which the next listen joins.
    bool delivering = false;
    std::thread thread;
};

Rack& rack() {
    static auto* instance = new Rack;  // cameras' and listeners' threads may outlive static destruction
    return *instance;
}

bool valid_type(int interface_type) {
    return interface_type >= KX_SIM_LEGACY_FRAMEGRABBER && interface_type <= KX_SIM_LEGACY_USB;
}

// Linear search by the raw pointer; null when the camera is not racked.
Racked* find(Rack& r, const Legacy_camera* camera) {
    const auto found =
        std::find_if(r.cameras.begin(), r.cameras.end(), [&](const Racked& c) { return c.camera.get() == camera; });
    return found == r.cameras.end() ? nullptr : &*found;
}

// With the lock held: tell the library's listeners, if it has any.
void announce(Rack& r, const Racked& camera, int event) {
    std::vector<int> ids;
    for (const auto& [id, listener] : r.listeners)
        if (listener.interface_type == camera.interface_type) ids.push_back(id);
    // With no listener for that type nothing is queued at all.
    if (ids.empty()) return;
    r.events.push_back({event, camera.port, std::move(ids)});
    r.changed.notify_all();
}

// Body of the delivering thread, started by listen with the generation current at that time.
// Events are taken oldest first, and each listener is copied and called with the lock released.
// changed is notified after every call so that unlisten sees calling return to 0. The generation
// is checked only between events; a retired thread finishes its current event, but its remaining
// ids are no longer found.
void deliver(std::uint64_t generation) {
    Rack& r = rack();
    std::unique_lock lock(r.mutex);
    while (r.generation == generation) {
        if (r.events.empty()) {
            // Woken by announce, by retire and by each finished call.
            r.changed.wait(lock);
            continue;
        }
        const Plug_event event = std::move(r.events.front());
        r.events.pop_front();
        for (int id : event.listeners) {
            const auto found = r.listeners.find(id);
            if (found == r.listeners.end()) continue;
            const Listener listener = found->second;
            r.calling = id;
            lock.unlock();
            listener.call(event.event, event.port, listener.context);
            lock.lock();
            r.calling = 0;
            r.changed.notify_all();
        }
    }
}

// With the lock held, once nobody listens: the delivering thread, to be joined.
std::thread retire(Rack& r) {
    // The bumped generation makes deliver leave its loop, and the queued events are dropped
    // unheard.
    ++r.generation;
    r.delivering = false;
    r.events.clear();
    r.changed.notify_all();
    return std::move(r.thread);
}

// A thread cannot join itself. When listen runs on the retired delivering thread (from inside a
// listener), that thread is detached instead.
void join(std::thread& thread) {
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

bool set_plugged(const Legacy_camera* camera, bool plugged) {
    Rack& r = rack();
    std::lock_guard lock(r.mutex);
    Racked* racked = find(r, camera);
    // Plugging a plugged camera or unplugging an unplugged one changes nothing and announces
    // nothing.
    if (!racked || racked->plugged == plugged) return false;
    racked->plugged = plugged;
    // The camera's power change runs under the rack's lock, so the camera's own lock is taken
    // inside it.
    if (plugged)
        racked->camera->power_up();
    else
        racked->camera->power_down();
    announce(r, *racked, plugged ? 1 : 2);
    return true;
}

}  // namespace

int add(const std::shared_ptr<Legacy_camera>& camera) {
    Rack& r = rack();
    std::lock_guard lock(r.mutex);
    const int type = camera->config().interface_type;
    // Ports count 0, 1, ... per interface type and are never reused after remove.
    const int port = r.next_port[type]++;
    r.cameras.push_back({camera, type, port});
    return port;
}

void remove(const Legacy_camera* camera) {
    // When the camera was plugged, unplugging first announces event 2 to the listeners.
    unplug(camera);
    Rack& r = rack();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.cameras, [&](const Racked& c) { return c.camera.get() == camera; });
}

bool plug(const Legacy_camera* camera) { return set_plugged(camera, true); }
bool unplug(const Legacy_camera* camera) { return set_plugged(camera, false); }

std::vector<int> plugged_ports(int interface_type) {
    Rack& r = rack();
    std::lock_guard lock(r.mutex);
    std::vector<int> ports;
    // Cameras are appended with rising ports, so the list comes out in ascending port order.
    for (const Racked& c : r.cameras)
        if (c.interface_type == interface_type && c.plugged) ports.push_back(c.port);
    return ports;
}

std::shared_ptr<Legacy_camera> camera_at(int interface_type, int port) {
    Rack& r = rack();
    std::lock_guard lock(r.mutex);
    for (const Racked& c : r.cameras)
        if (c.interface_type == interface_type && c.port == port) return c.camera;
    return nullptr;
}

void force_count(int interface_type, std::optional<int> count) {
    if (!valid_type(interface_type)) return;
    Rack& r = rack();
    std::lock_guard lock(r.mutex);
    // nullopt ends the forcing; invalid types are ignored here and answer nullopt in forced_count.
    r.forced[interface_type] = count;
}

std::optional<int> forced_count(int interface_type) {
    if (!valid_type(interface_type)) return std::nullopt;
    Rack& r = rack();
    std::lock_guard lock(r.mutex);
    return r.forced[interface_type];
}

int listen(int interface_type, kx_sim_legacy_listener listener, void* context) {
    if (!valid_type(interface_type) || !listener) return 0;
    Rack& r = rack();
    std::thread finished;
    int id;
    {
        std::lock_guard lock(r.mutex);
        // Ids start at 1, so 0 stays free to mean failure here and no call in calling.
        id = ++r.last_listener;
        r.listeners[id] = {interface_type, listener, context};
        // A thread retired from inside a listener is still in r.thread. It is moved out and joined
        // after the lock is released, because it needs the lock to finish.
        if (!r.delivering) {
            finished = std::move(r.thread);
            r.delivering = true;
            r.thread = std::thread(deliver, r.generation);
        }
    }
    join(finished);
    return id;
}

void unlisten(int id) {
    Rack& r = rack();
    std::thread finishing;
    {
        std::unique_lock lock(r.mutex);
        if (r.listeners.erase(id) == 0) return;
        // On the delivering thread, the listener being removed may be the one running, so waiting
        // for calling to change would never end.
        const bool inside = std::this_thread::get_id() == r.thread.get_id();
        if (!inside) r.changed.wait(lock, [&] { return r.calling != id; });
        // Other listeners remain, so the thread keeps delivering.
        if (!r.listeners.empty()) return;
        finishing = retire(r);
        if (inside) {
            r.thread = std::move(finishing);  // ends after this call; the next listen joins it
            return;
        }
    }
    // Joined with the lock released, since deliver must take the lock again to see the new
    // generation and end.
    join(finishing);
}

}  // namespace sim::legacy::bus
