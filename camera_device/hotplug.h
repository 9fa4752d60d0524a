// Hot-plug events: the binding of the outside hot-plug monitor, the camera
// table kept up to date with arrivals and removals, and the hand-over of
// every event, in order, to the thread waiting in "connect_disconnect".
// Thread-safe: events arrive on the monitor's thread, the waiter and the
// releaser are application threads; bind and unbind run on the thread that
// initialises the module.
#pragma once

namespace camera_device {

// Loads the monitor, opens it and subscribes to the camera family's events.
// Without a (complete) monitor library no event is ever reported.
void hotplug_bind();
// Closes and unloads the monitor.
void hotplug_unbind();

// What the monitor calls: event 1 arrival, 2 removal, with the device path.
void usb_hotplug_callback(int event, const char* path);

// Waits for the next event and writes "1,%s" (arrival) or "0,%s" (removal)
// with its camera id into out, within size; a release writes nothing.
void wait_connect_disconnect(char* out, int size);
// Wakes the waiter (or the next one) without an event.
void release_connect_disconnect();

}  // namespace camera_device
