// The process-wide hot-plug thread that turns the device module's arrival and
// removal reports into the connect and disconnect callbacks.
#pragma once

#include <string>
#include <string_view>

namespace camera_sdk {

struct Hotplug_event {
    int kind = 0;  // 1 arrival, 0 removal
    std::string device_id;
};

Hotplug_event parse_connect_disconnect_reply(std::string_view reply);
// "USB 1.0" 0, "USB 2.0" 1, "USB 3.0" 2, anything else 3.
int usb_port_type(std::string_view speed);

// Makes the thread startable (SDK open), joining one that is still running.
void allow_connect_disconnect_thread();
// Stops and joins the thread; afterwards no thread starts until the SDK opens again.
int stop_connect_disconnect_thread_if_started();

}  // namespace camera_sdk
