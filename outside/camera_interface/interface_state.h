// What a camera-interface object shares with its image thread and with the
// library's connection events: the link to the camera, the control's common
// face and handlers, the event mask and the counters. Shared ownership lets
// the image thread finish safely when the object is destroyed from inside
// one of its callbacks.
// Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "oru_camera_interface.h"
#include "outside/camera_interface/callback_slot.h"
#include "sim/legacy_camera/kx_sim_legacy_link.h"

namespace camera_interface {

// EnableEvents mask bits (the control asks for 11: all of them).
inline constexpr std::uint32_t events_of_images = 0x1;       // 6 image pending, 7 image dropped
inline constexpr std::uint32_t events_of_connection = 0x2;   // 8 disconnect, 9 reconnect
inline constexpr std::uint32_t events_of_acquisition = 0x8;  // 0 started, 1 stopped

// Event ids the library raises beside those the control names.
inline constexpr std::int32_t event_acquisition_started = 0;
inline constexpr std::int32_t event_acquisition_stopped = 1;
inline constexpr std::int32_t event_image_dropped = 7;

using Link = std::shared_ptr<kx_sim_legacy_link>;

struct Interface_state {
    Interface_state(int interface_type, int port, Link link)
        : interface_type(interface_type), port(port), link(std::move(link)) {}

    // Calls the event handler when the mask lets the event through.
    void raise(std::int32_t id, std::uint32_t value) {
        const std::uint32_t bit = id == 6 || id == 7 ? events_of_images
                                  : id == 8 || id == 9 ? events_of_connection
                                                       : events_of_acquisition;
        if ((event_mask & bit) == 0) return;
        OruCameraEvent event;
        event.event_id = id;
        event.value = value;
        events.call(&event);
    }

    const int interface_type;
    const int port;
    const Link link;
    std::atomic<IOruCameraCommon*> common{nullptr};
    Callback_slot<OruImageHandler> images;
    Callback_slot<OruEventHandler> events;
    std::atomic<std::uint32_t> event_mask{0};
    std::atomic<std::uint32_t> dropped{0};
};

}  // namespace camera_interface
