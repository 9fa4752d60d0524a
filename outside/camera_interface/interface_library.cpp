/*
 * Keeps one library's camera list, its objects and its connection state under mutex_, and releases
 * that lock before any handler runs or any object is torn down. count_cameras fills ports_, which
 * create, text and port_of read by index. create opens a link, makes an object and starts the
 * simulator listener. relay, reached from that listener through heard, maps a port to an index,
 * raises the event on the objects of that port and calls the connection callback.
 */
#include "outside/camera_interface/interface_library.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "outside/camera_interface/call_out.h"

namespace camera_interface {
namespace {

constexpr int most_cameras = 64;
constexpr int longest_text = 64;

}  // namespace

int Interface_library::count_cameras() {
    int ports[most_cameras];
    const int plugged = kx_sim_legacy_link_ports(interface_type_, ports, most_cameras);
    {
        std::lock_guard lock(mutex_);
        // The list is rebuilt in the simulator's order, so ports an event appended are dropped; at
        // most 64 are kept.
        ports_.assign(ports, ports + std::min(plugged, most_cameras));
    }
    int forced = 0;
    // A forced count changes only the answer, not ports_: with forced 0 and two cameras plugged,
    // create still reaches index 1.
    return kx_sim_legacy_link_forced_count(interface_type_, &forced) ? forced : plugged;
}

ICameraInterface* Interface_library::create(int index) {
    const std::optional<int> port = port_of(index);
    if (!port) return nullptr;
    {
        std::lock_guard lock(mutex_);
        if (ICameraInterface* kept = kept_object(*port)) return kept;
    }
    // The link closes when its last owner lets go, which may be the image thread after the object
    // is gone.
    Link link(kx_sim_legacy_link_open(interface_type_, *port), kx_sim_legacy_link_close);
    if (!link) return nullptr;
    auto object = std::make_unique<Sim_camera_interface>(std::make_shared<Interface_state>(interface_type_, *port, link));
    ICameraInterface* face = object.get();
    std::lock_guard lock(mutex_);
    objects_.emplace(face, std::move(object));
    listen();
    return face;
}

ICameraInterface* Interface_library::kept_object(int port) {
    if (!keeps_objects_) return nullptr;
    for (const auto& [face, object] : objects_)
        if (object->state()->port == port) return face;
    return nullptr;
}

void Interface_library::destroy(ICameraInterface* camera) {
    std::unique_ptr<Sim_camera_interface> object;
    {
        std::lock_guard lock(mutex_);
        const auto found = objects_.find(camera);
        if (found == objects_.end()) {
            // A library that keeps its objects frees each one once; a second
            // destroy would free it again.
            if (keeps_objects_) {
                std::fputs("destroy_camera_interface: the object was already destroyed\n", stderr);
                std::abort();
            }
            return;
        }
        object = std::move(found->second);
        // The object leaves the map under the lock but is destroyed at the closing brace, after
        // the lock is released. Its destructor stops the pump and waits for handler calls, which
        // may enter the library.
        objects_.erase(found);
    }
}

int Interface_library::live_objects() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(objects_.size());
}

std::optional<std::string> Interface_library::text(int index, int which) {
    const std::optional<int> port = port_of(index);
    char text[longest_text];
    if (!port || !kx_sim_legacy_link_text(interface_type_, *port, which, text, sizeof text)) return std::nullopt;
    return std::string(text);
}

void Interface_library::set_connection_callback(OruConnectionCallback callback, int context) {
    std::lock_guard lock(mutex_);
    callback_ = callback;
    callback_context_ = context;
    listen();
}

void Interface_library::unload() {
    // A real library would wait for the very thread calling, or return into
    // code it just unloaded.
    if (Call_out::active()) {
        std::fputs("lib_unload: called from inside one of the library's own callbacks\n", stderr);
        std::abort();
    }
    int listener;
    {
        std::lock_guard lock(mutex_);
        // Resetting listener_ to zero lets a later object or callback listen again, and makes a
        // second unload, such as the destructor's, do nothing.
        listener = std::exchange(listener_, 0);
        callback_ = nullptr;
    }
    if (listener) kx_sim_legacy_link_unlisten(listener);
}

void Interface_library::listen() {
    if (!listener_) listener_ = kx_sim_legacy_link_listen(interface_type_, heard, this);
}

void Interface_library::heard(int event, int port, void* library) { static_cast<Interface_library*>(library)->relay(event, port); }

void Interface_library::relay(int event, int port) {
    int index;
    std::vector<std::shared_ptr<Interface_state>> concerned;
    OruConnectionCallback callback;
    int context;
    {
        std::lock_guard lock(mutex_);
        const auto known = std::find(ports_.begin(), ports_.end(), port);
        // An unknown port gets the next index: with ports 4 and 7 known, an event on port 9 gives
        // index 2 and appends port 9.
        index = static_cast<int>(known - ports_.begin());
        if (known == ports_.end()) ports_.push_back(port);
        for (const auto& [face, object] : objects_)
            if (object->state()->port == port) concerned.push_back(object->state());
        callback = callback_;
        context = callback_context_;
    }
    // Any event other than connect is reported as a disconnect.
    const bool connected = event == ICAMERA_INTERFACE_EVENT_ID_CONNECT;
    for (const auto& state : concerned)
        state->raise(connected ? CAMERA_EVENT_RECONNECT : CAMERA_EVENT_DISCONNECT, static_cast<std::uint32_t>(index));
    // Counted as a call out, so an unload from inside the callback ends the process.
    const Call_out out;
    if (callback) callback(connected ? ICAMERA_INTERFACE_EVENT_ID_CONNECT : ICAMERA_INTERFACE_EVENT_ID_DISCONNECT, index, context);
}

std::optional<int> Interface_library::port_of(int index) {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= ports_.size()) return std::nullopt;
    return ports_[static_cast<std::size_t>(index)];
}

}  // namespace camera_interface
