/*
 * C entry points for simulated legacy cameras: each handle owns a shared Legacy_camera model,
 * which create checks with config_problem, builds and hands to the legacy bus, keeping the port
 * the bus returns. Destroy takes the model off the bus before freeing the handle, so the handle
 * must not be used after it. Most of the remaining functions check the handle and their arguments,
 * forward to the model, its image source or the bus, and turn the outcome into 1 or 0; port and
 * led answer -1 for a null handle, and request_at answers -1 for a bad index.
 */
#include <climits>
#include <memory>
#include <stdexcept>

#include "sim/legacy_camera/c_text.h"
#include "sim/legacy_camera/kx_sim_legacy_camera.h"
#include "sim/legacy_camera/legacy_bus.h"
#include "sim/legacy_camera/legacy_config.h"
#include "sim/legacy_camera/legacy_pattern.h"

namespace legacy = sim::legacy;

// One simulated camera as the C face hands it out. Immutable after creation.
struct kx_sim_legacy_camera {
    // Shared so that the same model can go to bus::add while this handle keeps it.
    std::shared_ptr<legacy::Legacy_camera> model;
    int port = -1;
};

void kx_sim_legacy_camera_default_config(kx_sim_legacy_camera_config* config, int interface_type) {
    if (config) *config = legacy::default_config(interface_type);
}

// Reasons reach the caller through copy_out, which cuts them to reason_size - 1 characters and
// writes nothing when the buffer is null or reason_size is not positive.
kx_sim_legacy_camera* kx_sim_legacy_camera_create(const kx_sim_legacy_camera_config* config, char* reason,
                                                  int reason_size) {
    if (!config) {
        legacy::copy_out("no configuration", reason, reason_size);
        return nullptr;
    }
    if (const std::string problem = legacy::config_problem(*config); !problem.empty()) {
        legacy::copy_out(problem, reason, reason_size);
        return nullptr;
    }
    // The handle stays in a unique_ptr until the last step, so it is freed if building the model
    // or adding it to the bus throws.
    auto camera = std::make_unique<kx_sim_legacy_camera>();
    camera->model = std::make_shared<legacy::Legacy_camera>(*config);
    camera->port = legacy::bus::add(camera->model);
    return camera.release();
}

void kx_sim_legacy_camera_destroy(kx_sim_legacy_camera* camera) {
    if (!camera) return;
    // The model is taken off the bus by pointer before the handle, and its reference to the model,
    // goes away.
    legacy::bus::remove(camera->model.get());
    delete camera;
}

int kx_sim_legacy_camera_plug(kx_sim_legacy_camera* camera) {
    return camera && legacy::bus::plug(camera->model.get()) ? 1 : 0;
}

int kx_sim_legacy_camera_unplug(kx_sim_legacy_camera* camera) {
    return camera && legacy::bus::unplug(camera->model.get()) ? 1 : 0;
}

int kx_sim_legacy_camera_port(kx_sim_legacy_camera* camera) { return camera ? camera->port : -1; }

int kx_sim_legacy_force_camera_count(int interface_type, int forced, int count) {
    if (interface_type < KX_SIM_LEGACY_FRAMEGRABBER || interface_type > KX_SIM_LEGACY_USB) return 0;
    // When forced is 0, nullopt is passed instead of count, so count is ignored.
    legacy::bus::force_count(interface_type, forced ? std::optional<int>(count) : std::nullopt);
    return 1;
}

int kx_sim_legacy_camera_register(kx_sim_legacy_camera* camera, int index, unsigned* value) {
    std::uint32_t read = 0;
    // value is written only when register_value succeeds, so a failed read leaves the caller's
    // variable untouched.
    if (!camera || !value || !camera->model->register_value(index, read)) return 0;
    *value = read;
    return 1;
}

int kx_sim_legacy_camera_set_register(kx_sim_legacy_camera* camera, int index, unsigned value) {
    return camera && camera->model->set_register(index, value) ? 1 : 0;
}

int kx_sim_legacy_camera_request_count(kx_sim_legacy_camera* camera) {
    return camera ? static_cast<int>(camera->model->requests().size()) : 0;
}

int kx_sim_legacy_camera_request_at(kx_sim_legacy_camera* camera, int index, char* buffer, int size) {
    if (!camera || index < 0) return -1;
    // A local copy, so the bound check and the copy below see the same list.
    const auto requests = camera->model->requests();
    if (static_cast<std::size_t>(index) >= requests.size()) return -1;
    legacy::copy_out(requests[static_cast<std::size_t>(index)], buffer, size);
    // Returns the full request length rather than the copied count, so a result of size or more
    // tells the caller that its buffer cut the text.
    return static_cast<int>(requests[static_cast<std::size_t>(index)].size());
}

int kx_sim_legacy_camera_inject_fault(kx_sim_legacy_camera* camera, int datagram_id, int fault, int value,
                                      int times) {
    if (!camera || fault < KX_SIM_LEGACY_FAULT_NO_REPLY || fault > KX_SIM_LEGACY_FAULT_LATE || times < 1) return 0;
    // Only datagram ids -1, 0 (register) and 9 (text) are accepted.
    if (datagram_id != -1 && datagram_id != 0 && datagram_id != 9) return 0;
    camera->model->inject_fault(datagram_id, {fault, value}, times);
    return 1;
}

int kx_sim_legacy_camera_stall_images(kx_sim_legacy_camera* camera, int stalled) {
    if (!camera) return 0;
    camera->model->images().set_stalled(stalled != 0);
    return 1;
}

int kx_sim_legacy_camera_unplug_in_next_image(kx_sim_legacy_camera* camera, int bytes) {
    if (!camera || bytes < 0) return 0;
    camera->model->images().cut_next_image(static_cast<std::uint64_t>(bytes));
    return 1;
}

int kx_sim_legacy_camera_trigger(kx_sim_legacy_camera* camera) {
    if (!camera) return 0;
    camera->model->hardware_trigger();
    return 1;
}

unsigned kx_sim_legacy_camera_images_made(kx_sim_legacy_camera* camera) {
    return camera ? camera->model->images().made() : 0;
}

unsigned kx_sim_legacy_camera_images_dropped(kx_sim_legacy_camera* camera) {
    return camera ? camera->model->images().dropped() : 0;
}

int kx_sim_legacy_camera_flash_read(kx_sim_legacy_camera* camera, int address, void* bytes, int count) {
    if (!camera || !bytes || address < 0 || count < 0) return 0;
    return camera->model->flash_read(static_cast<std::size_t>(address),
                                     {static_cast<std::uint8_t*>(bytes), static_cast<std::size_t>(count)})
               ? 1
               : 0;
}

int kx_sim_legacy_camera_flash_write(kx_sim_legacy_camera* camera, int address, const void* bytes, int count) {
    if (!camera || !bytes || address < 0 || count < 0) return 0;
    return camera->model->flash_write(static_cast<std::size_t>(address),
                                      {static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(count)})
               ? 1
               : 0;
}

int kx_sim_legacy_camera_set_tap_table(kx_sim_legacy_camera* camera, int selection, int rows, int taps,
                                       const float* mv, const float* gains) {
    if (!camera || !mv || !gains || rows < 4 || rows > 1000 || taps < 1 || taps > 4) return 0;
    legacy::Tap_table table;
    table.taps = taps;
    // gains is tap-major: tap t's value for row r is gains[t * rows + r]. With rows 4 and taps 2,
    // eight floats are read, and tap 1 runs from gains[4] to gains[7]; mv supplies rows floats.
    table.mv.assign(mv, mv + rows);
    for (int tap = 0; tap < taps; ++tap) table.gains.emplace_back(gains + tap * rows, gains + (tap + 1) * rows);
    return camera->model->set_tap_table(selection, table) ? 1 : 0;
}

int kx_sim_legacy_camera_led(kx_sim_legacy_camera* camera) {
    // -1 for a null handle keeps this case apart from a false led(), which answers 0.
    if (!camera) return -1;
    return camera->model->led() ? 1 : 0;
}

unsigned kx_sim_legacy_pattern_pixel(const kx_sim_legacy_camera_config* config, unsigned frame, unsigned x,
                                     unsigned y) {
    return config ? legacy::pattern_pixel(*config, frame, x, y) : 0;
}
