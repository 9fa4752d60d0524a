#include "camera_device/hotplug.h"

#include "camera_device/camera_table.h"
#include "camera_device/command_channel.h"
#include "camera_device/device_ids.h"
#include "camera_device/module_log.h"
#include "camera_device/usb_ids.h"
#include "kexon_oru_usb_hotplug_monitor.h"
#include "platform/dynamic_library.h"
#include "platform/event.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace camera_device {

namespace {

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

enum class Event_kind { none = 0, connect = 1, disconnect = 2 };

std::mutex event_mutex;  // guards last_kind and last_id
Event_kind last_kind = Event_kind::none;
std::string last_id;

platform::Event& hotplug_event()
{
    static platform::Event event;
    return event;
}

void record(Event_kind kind, const std::string& id)
{
    std::lock_guard lock(event_mutex);
    last_kind = kind;
    last_id = id;
}

}  // namespace

void hotplug_bind()
{
    if (monitor.library)
        return;
    platform::Library library(platform::module_file_name("kexon_oru_usb_hotplug_monitor"));
    auto open = library.symbol<hotplug_open_fn>("open");
    auto close = library.symbol<hotplug_close_fn>("close");
    auto subscribe = library.symbol<hotplug_event_subscribe_fn>("hotplug_event_subscribe");
    if (open && close && subscribe)
        monitor = {std::move(library), open, close, subscribe};
    // Events of an earlier binding in this process are not reported again.
    hotplug_event().wait(0);
    record(Event_kind::none, "");
    monitor.open();
    monitor.subscribe(camera_vendor_id, camera_product_id, usb_hotplug_callback, nullptr);
}

void hotplug_unbind()
{
    monitor.close();
    monitor = {};
}

void usb_hotplug_callback(int event, const char* path)
{
    std::string device_path = path ? path : "";
    if (event == HOTPLUG_CONNECT) {
        MODULE_LOG("usb_hotplug_callback() - HOTPLUG_CONNECT path:%s \n", device_path.c_str());
        camera_get_id(device_path);
        std::string id = camera_table_find_id(device_path);
        record(Event_kind::connect, id);
        if (id.empty()) {
            MODULE_LOG("***ERROR***: usb_hotplug_callback(CONNECT) - camera_get_id() failed\n");
            return;
        }
    } else if (event == HOTPLUG_DISCONNECT) {
        MODULE_LOG("usb_hotplug_callback() - HOTPLUG_DISCONNECT path:%s\n", device_path.c_str());
        std::string id = camera_table_find_id(device_path);
        record(Event_kind::disconnect, id);
        if (id.empty()) {
            MODULE_LOG("***ERROR***: usb_hotplug_callback(DISCONNECT) - camera_get_id() failed\n");
            return;
        }
        camera_table_remove_path(device_path);
    } else {
        record(Event_kind::none, "");
        MODULE_LOG("usb_hotplug_callback() - UNKNWON EVENT (0x%08x)\n", static_cast<unsigned>(event));
        return;
    }
    hotplug_event().set();
}

void wait_connect_disconnect(char* out, int size)
{
    hotplug_event().wait(platform::infinite_wait);
    std::string reply;
    {
        std::lock_guard lock(event_mutex);
        if (last_kind == Event_kind::connect)
            reply = "1," + last_id;
        else if (last_kind == Event_kind::disconnect)
            reply = "0," + last_id;
    }
    if (reply.empty() || !out)
        return;
    copy_text(out, size > 0 ? static_cast<std::size_t>(size) : 0, reply.c_str());
    MODULE_LOG("kx_get_module_data(connect_disconnect) - %s\n", reply.c_str());
}

void release_connect_disconnect() { hotplug_event().set(); }

}  // namespace camera_device
