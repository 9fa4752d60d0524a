/*
 * Binds a hot-plug monitor library at module start and subscribes to the camera's vendor and
 * product ids. Each connect or disconnect callback is turned into a camera id through the camera
 * table and queued for the thread listening in "connect_disconnect". Placeholder functions fill
 * the monitor when its library lacks a symbol, so open, close and subscribe can be called whether
 * or not it is bound.
 */
#include "camera_device/hotplug.h"

#include "camera_device/camera_table.h"
#include "camera_device/command_channel.h"
#include "camera_device/device_ids.h"
#include "camera_device/hotplug_events.h"
#include "camera_device/module_log.h"
#include "camera_device/usb_ids.h"
#include "kexon_oru_usb_hotplug_monitor.h"
#include "platform/dynamic_library.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace camera_device {

namespace {

// Placeholders that return 1 and do nothing, used while no complete library is bound.
int no_monitor() { return 1; }
int no_subscription(std::uint32_t, std::uint32_t, hotplug_callback_fn, void*) { return 1; }

struct Monitor {
    platform::Library library;
    hotplug_open_fn open = no_monitor;
    hotplug_close_fn close = no_monitor;
    hotplug_event_subscribe_fn subscribe = no_subscription;
};

// The bound monitor. Thread contract: written by bind and unbind on the thread
// that initialises the module, only read by other threads in between.
Monitor monitor;

Hotplug_events events;

void queue(bool arrival, const std::string& id)
{
    if (!events.push(arrival, id))
        MODULE_LOG("usb_hotplug_callback() - %d events wait for the listener: the oldest is dropped\n",
                   static_cast<int>(Hotplug_events::limit));
}

}  // namespace

void hotplug_bind()
{
    // An already bound monitor is neither reloaded nor subscribed again.
    if (monitor.library)
        return;
    platform::Library library(platform::module_file_name("kexon_oru_usb_hotplug_monitor"));
    auto open = library.symbol<hotplug_open_fn>("open");
    auto close = library.symbol<hotplug_close_fn>("close");
    auto subscribe = library.symbol<hotplug_event_subscribe_fn>("hotplug_event_subscribe");
    // Only a library with all three symbols replaces the placeholders; otherwise it is released at
    // the end of this scope.
    if (open && close && subscribe)
        monitor = {std::move(library), open, close, subscribe};
    // Events of an earlier binding in this process are not reported again.
    events.clear();
    // With placeholders in place, these two calls return 1 and nothing is subscribed.
    monitor.open();
    monitor.subscribe(camera_vendor_id, camera_product_id, usb_hotplug_callback, nullptr);
}

void hotplug_unbind()
{
    monitor.close();
    // Back to the placeholders, which releases the library.
    monitor = {};
}

void usb_hotplug_callback(int event, const char* path)
{
    // A null path is treated as an empty one.
    std::string device_path = path ? path : "";
    if (event == HOTPLUG_CONNECT) {
        MODULE_LOG("usb_hotplug_callback() - HOTPLUG_CONNECT path:%s \n", device_path.c_str());
        // The id is then read back from the camera table; an empty id means the path is not there.
        camera_get_id(device_path);
        std::string id = camera_table_find_id(device_path);
        if (id.empty()) {
            MODULE_LOG("***ERROR***: usb_hotplug_callback(CONNECT) - camera_get_id() failed\n");
            return;
        }
        queue(true, id);
    } else if (event == HOTPLUG_DISCONNECT) {
        MODULE_LOG("usb_hotplug_callback() - HOTPLUG_DISCONNECT path:%s\n", device_path.c_str());
        std::string id = camera_table_find_id(device_path);
        if (id.empty()) {
            MODULE_LOG("***ERROR***: usb_hotplug_callback(DISCONNECT) - camera_get_id() failed\n");
            return;
        }
        // The path is removed only after its id was read, so the removal event still carries the
        // id.
        camera_table_remove_path(device_path);
        queue(false, id);
    } else {
        MODULE_LOG("usb_hotplug_callback() - UNKNWON EVENT (0x%08x)\n", static_cast<unsigned>(event));
    }
}

void wait_connect_disconnect(char* out, int size)
{
    std::string reply = events.wait();
    // A release yields an empty reply and writes nothing.
    if (reply.empty() || !out)
        return;
    // A negative size is passed on as 0.
    copy_text(out, size > 0 ? static_cast<std::size_t>(size) : 0, reply.c_str());
    MODULE_LOG("kx_get_module_data(connect_disconnect) - %s\n", reply.c_str());
}

void release_connect_disconnect() { events.release(); }

}  // namespace camera_device
