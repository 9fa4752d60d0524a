/*
 * Provides the C entry points through which a camera-interface library reaches simulated legacy
 * cameras on the bus. The flow is: find ports and their texts, open a link handle, then send and
 * receive datagram bytes, wait for and read images, and get or set the LED. Each handle holds a
 * shared_ptr to its camera, so the camera object stays alive after it leaves the bus until the
 * handle is closed. A null handle or buffer makes a call return 0, or UNPLUGGED for the image
 * calls, instead of touching the camera.
 */
#include <algorithm>
#include <chrono>
#include <memory>

#include "sim/legacy_camera/c_text.h"
#include "sim/legacy_camera/kx_sim_legacy_link.h"
#include "sim/legacy_camera/legacy_bus.h"

namespace legacy = sim::legacy;

// A library's link to one camera. Immutable after opening.
struct kx_sim_legacy_link {
    // Shared ownership: the camera survives bus::unplug for as long as this link is open.
    std::shared_ptr<legacy::Legacy_camera> camera;
};

// Returns the full plugged count even when it is larger than capacity. For example, with 3 ports
// plugged and capacity 2, it copies 2 port numbers and returns 3. With a null array or zero
// capacity, it returns only the count.
int kx_sim_legacy_link_ports(int interface_type, int* ports, int capacity) {
    const std::vector<int> plugged = legacy::bus::plugged_ports(interface_type);
    if (ports && capacity > 0)
        std::copy_n(plugged.begin(), std::min<std::size_t>(plugged.size(), static_cast<std::size_t>(capacity)), ports);
    return static_cast<int>(plugged.size());
}

// Returns 1 and writes the count when one is forced, and 0 when none is.
int kx_sim_legacy_link_forced_count(int interface_type, int* count) {
    const auto forced = legacy::bus::forced_count(interface_type);
    if (!forced) return 0;
    if (count) *count = *forced;
    return 1;
}

// Returns 0 when no camera is at the port, when which is unknown, or when copy_out fails. The name
// is asked of the camera; the other texts come from its fixed configuration.
int kx_sim_legacy_link_text(int interface_type, int port, int which, char* buffer, int size) {
    const auto camera = legacy::bus::camera_at(interface_type, port);
    if (!camera) return 0;
    const kx_sim_legacy_camera_config& config = camera->config();
    switch (which) {
    case KX_SIM_LEGACY_TEXT_NAME:
        return legacy::copy_out(camera->name(), buffer, size) ? 1 : 0;
    case KX_SIM_LEGACY_TEXT_SERIAL:
        return legacy::copy_out(config.serial_number, buffer, size) ? 1 : 0;
    case KX_SIM_LEGACY_TEXT_PORT_TYPE:
        return legacy::copy_out(config.port_type, buffer, size) ? 1 : 0;
    case KX_SIM_LEGACY_TEXT_ADDRESS:
    // Three consecutive ids select address[0], address[1] and address[2].
    case KX_SIM_LEGACY_TEXT_ADDRESS + 1:
    case KX_SIM_LEGACY_TEXT_ADDRESS + 2:
        return legacy::copy_out(config.address[which - KX_SIM_LEGACY_TEXT_ADDRESS], buffer, size) ? 1 : 0;
    default:
        return 0;
    }
}

// Returns null for an empty port; each non-null handle must be passed to kx_sim_legacy_link_close.
kx_sim_legacy_link* kx_sim_legacy_link_open(int interface_type, int port) {
    auto camera = legacy::bus::camera_at(interface_type, port);
    return camera ? new kx_sim_legacy_link{std::move(camera)} : nullptr;
}

void kx_sim_legacy_link_close(kx_sim_legacy_link* link) { delete link; }

// Reports the camera's power, not the handle's validity: a link stays usable after its camera
// powers down.
int kx_sim_legacy_link_plugged(kx_sim_legacy_link* link) { return link && link->camera->powered() ? 1 : 0; }

unsigned kx_sim_legacy_link_send(kx_sim_legacy_link* link, const void* bytes, unsigned count) {
    if (!link || !bytes) return 0;
    return link->camera->send({static_cast<const std::uint8_t*>(bytes), count});
}

unsigned kx_sim_legacy_link_receive(kx_sim_legacy_link* link, void* bytes, unsigned count, unsigned timeout_ms) {
    if (!link || !bytes) return 0;
    return link->camera->receive({static_cast<std::uint8_t*>(bytes), count}, std::chrono::milliseconds(timeout_ms));
}

int kx_sim_legacy_link_wait_image(kx_sim_legacy_link* link, unsigned timeout_ms, kx_sim_legacy_image_info* info) {
    if (!link) return KX_SIM_LEGACY_IMAGE_UNPLUGGED;
    return link->camera->images().wait(std::chrono::milliseconds(timeout_ms), info);
}

int kx_sim_legacy_link_read_image(kx_sim_legacy_link* link, void* buffer, unsigned size,
                                  kx_sim_legacy_image_info* info) {
    // A null buffer is accepted only when size is 0.
    if (!link || (!buffer && size > 0)) return KX_SIM_LEGACY_IMAGE_UNPLUGGED;
    const int outcome = link->camera->images().read({static_cast<std::uint8_t*>(buffer), size}, info);
    // A cut image takes the camera off the bus, but this link's shared_ptr keeps the object itself
    // alive.
    if (outcome == KX_SIM_LEGACY_IMAGE_CUT) legacy::bus::unplug(link->camera.get());
    return outcome;
}

void kx_sim_legacy_link_interrupt(kx_sim_legacy_link* link) {
    if (link) link->camera->images().interrupt();
}

int kx_sim_legacy_link_led(kx_sim_legacy_link* link, int* on) {
    if (!link || !on) return 0;
    *on = link->camera->led() ? 1 : 0;
    return 1;
}

int kx_sim_legacy_link_set_led(kx_sim_legacy_link* link, int on) {
    // Unlike reading the LED, setting it is refused while the camera is unpowered.
    if (!link || !link->camera->powered()) return 0;
    link->camera->set_led(on != 0);
    return 1;
}

int kx_sim_legacy_link_listen(int interface_type, kx_sim_legacy_listener listener, void* context) {
    return legacy::bus::listen(interface_type, listener, context);
}

void kx_sim_legacy_link_unlisten(int id) { legacy::bus::unlisten(id); }
