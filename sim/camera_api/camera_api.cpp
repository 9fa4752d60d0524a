/*
 * Gives C callers simulated cameras: each kx_sim_camera pairs a Sim_camera model with its USB
 * identity and, once plugged in, the bus's device number. Creation checks the configuration,
 * attaches the bus and draws an id from a process-wide registry of live ids, so cameras made from
 * the default configuration differ. Destruction removes the device from the bus and gives the id
 * back. Fault calls check their arguments and forward to the model. Bus-level calls go through the
 * device number, read under the camera's mutex, so they fail before the first plug. Text leaves
 * through copy_text, which truncates to fit the caller's buffer and NUL-terminates within its
 * size.
 */
#include "sim/camera_api/kx_sim_camera.h"

#include "camera_device/usb_ids.h"
#include "sim/camera/camera_config.h"
#include "sim/camera/sim_camera.h"
#include "sim/usb_bus/usb_bus.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

// One simulated camera and its place on the bus. Thread-safe.
struct kx_sim_camera {
    // Taken from live_ids() at creation and given back at destroy, so it stays reserved while the
    // camera lives.
    std::string id;  // the device id it answers, held among the live ids
    std::shared_ptr<sim::Sim_camera> model;
    sim::Device_identity identity;
    std::mutex mutex;  // guards device
    // Zero means never plugged in; a later plug reuses the stored number through plug_back instead
    // of getting a new one.
    int device = 0;    // the bus's number once plugged in the first time
};

namespace {

void copy_text(const std::string& text, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    // size - 1 leaves room for the NUL: the 16-character text "no configuration" copied into size
    // 8 gives 7 characters and a NUL at index 7.
    std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

sim::Frame_damage damage_of(int damage)
{
    // Any value outside the three KX_SIM_DAMAGE_* constants maps to none, which
    // kx_sim_camera_damage_next_frame treats as a refusal.
    switch (damage) {
    case KX_SIM_DAMAGE_PREFIX:
        return sim::Frame_damage::prefix;
    case KX_SIM_DAMAGE_MAGIC:
        return sim::Frame_damage::magic;
    case KX_SIM_DAMAGE_END_TAG:
        return sim::Frame_damage::end_tag;
    }
    return sim::Frame_damage::none;
}

// The device ids of the live cameras (created, not yet destroyed): cameras made
// from the default configuration would otherwise all answer one id, and the
// device layers would take them for one camera. Thread-safe.
class Live_ids {
public:
    // The id a new camera answers: the configured one, or for the default id
    // the first of "SIM0001", "SIM0002", ... that no live camera has.
    std::string take(const std::string& configured)
    {
        std::lock_guard lock(mutex_);
        std::string id = configured;
        // Only the default id is renumbered, by trying numbered(2), numbered(3), ... until one is
        // not live. If the default id and numbered(2) are both held, numbered(3) is chosen. A
        // configured id is inserted even when it is already held, which is why the set is a
        // multiset.
        if (id == default_id()) {
            for (int number = 2; ids_.count(id); ++number)
                id = numbered(number);
        }
        ids_.insert(id);
        return id;
    }

    void give_back(const std::string& id)
    {
        std::lock_guard lock(mutex_);
        // Erasing through find removes a single copy, so another live camera holding the same
        // configured id keeps it reserved.
        ids_.erase(ids_.find(id));
    }

private:
    static const std::string& default_id()
    {
        static const std::string id = sim::default_camera_config().id;
        return id;
    }

    static std::string numbered(int number)
    {
        char id[16];
        // %04d pads with zeros: number 12 gives "SIM0012".
        std::snprintf(id, sizeof id, "SIM%04d", number);
        return id;
    }

    std::mutex mutex_;
    std::multiset<std::string> ids_;
};

// Never destroyed: a camera may be destroyed while the process exits.
Live_ids& live_ids()
{
    static Live_ids* ids = new Live_ids;
    return *ids;
}

int device_of(kx_sim_camera* camera)
{
    std::lock_guard lock(camera->mutex);
    return camera->device;
}

}  // namespace

void kx_sim_camera_default_config(kx_sim_camera_config* config)
{
    if (config)
        *config = sim::default_camera_config();
}

kx_sim_camera* kx_sim_camera_create(const kx_sim_camera_config* config, char* reason, int reason_size)
{
    if (!config) {
        copy_text("no configuration", reason, reason_size);
        return nullptr;
    }
    // The configuration is checked before the bus is attached or an id is taken, so a refused
    // configuration reserves nothing.
    if (std::string problem = sim::config_problem(*config); !problem.empty()) {
        copy_text(problem, reason, reason_size);
        return nullptr;
    }
    if (!sim::usb_bus::attach()) {
        copy_text("the USB transport cannot be attached to the simulated bus", reason, reason_size);
        return nullptr;
    }
    auto camera = std::make_unique<kx_sim_camera>();
    kx_sim_camera_config named = *config;
    camera->id = live_ids().take(config->id);
    // The model receives the chosen id rather than the configured one, truncated if needed to the
    // size of the id field.
    std::snprintf(named.id, sizeof named.id, "%s", camera->id.c_str());
    camera->model = std::make_shared<sim::Sim_camera>(named);
    camera->identity.vendor_id = static_cast<std::uint16_t>(camera_device::camera_vendor_id);
    camera->identity.product_id = static_cast<std::uint16_t>(camera_device::camera_product_id);
    camera->identity.bus_speed = static_cast<std::uint32_t>(config->bus_speed);
    return camera.release();
}

void kx_sim_camera_destroy(kx_sim_camera* camera)
{
    if (!camera)
        return;
    // Only a camera that was plugged in at some point has a device to remove.
    if (int device = device_of(camera))
        sim::usb_bus::remove(device);
    live_ids().give_back(camera->id);
    delete camera;
}

int kx_sim_camera_plug(kx_sim_camera* camera)
{
    if (!camera)
        return 0;
    std::lock_guard lock(camera->mutex);
    // Plugging back keeps the same bus number, so the device path stays the same across an unplug.
    if (camera->device)
        return sim::usb_bus::plug_back(camera->device) ? 1 : 0;
    camera->device = sim::usb_bus::plug(camera->model, camera->identity);
    return camera->device > 0 ? 1 : 0;
}

int kx_sim_camera_unplug(kx_sim_camera* camera)
{
    int device = camera ? device_of(camera) : 0;
    return device && sim::usb_bus::unplug(device) ? 1 : 0;
}

int kx_sim_camera_path(kx_sim_camera* camera, char* buffer, int size)
{
    int device = camera ? device_of(camera) : 0;
    std::string path = device ? sim::usb_bus::device_path(device) : std::string();
    // A buffer too small for the path and its NUL is refused rather than filled with a truncated
    // path.
    if (path.empty() || !buffer || size <= static_cast<int>(path.size()))
        return 0;
    copy_text(path, buffer, size);
    return 1;
}

long long kx_sim_camera_dropped_frames(kx_sim_camera* camera)
{
    return camera ? static_cast<long long>(camera->model->dropped_frames()) : -1;
}

long long kx_sim_camera_frames_sent(kx_sim_camera* camera)
{
    return camera ? static_cast<long long>(camera->model->frames_sent()) : -1;
}

int kx_sim_camera_command_count(kx_sim_camera* camera)
{
    return camera ? static_cast<int>(camera->model->commands_received().size()) : 0;
}

int kx_sim_camera_command_at(kx_sim_camera* camera, int index, char* buffer, int size)
{
    if (!camera || index < 0)
        return -1;
    auto commands = camera->model->commands_received();
    if (static_cast<std::size_t>(index) >= commands.size())
        return -1;
    copy_text(commands[index], buffer, size);
    // Returns the full length even when copy_text truncated it, so a caller can compare it with
    // size - 1 to detect truncation.
    return static_cast<int>(commands[index].size());
}

int kx_sim_camera_fail_command(kx_sim_camera* camera, const char* word, const char* reply, int times)
{
    if (!camera || !word || !reply || times < 1)
        return 0;
    camera->model->fail_command(word, reply, times);
    return 1;
}

int kx_sim_camera_withhold_reply(kx_sim_camera* camera, const char* word, int times)
{
    if (!camera || !word || times < 1)
        return 0;
    camera->model->withhold_reply(word, times);
    return 1;
}

int kx_sim_camera_send_withheld_replies(kx_sim_camera* camera)
{
    if (!camera)
        return 0;
    camera->model->send_withheld_replies();
    return 1;
}

int kx_sim_camera_ignore_command(kx_sim_camera* camera, const char* word, int times)
{
    if (!camera || !word || times < 1)
        return 0;
    camera->model->ignore_command(word, times);
    return 1;
}

int kx_sim_camera_pass_command(kx_sim_camera* camera, const char* word, int times)
{
    if (!camera || !word || times < 1)
        return 0;
    camera->model->pass_command(word, times);
    return 1;
}

int kx_sim_camera_stall_stream(kx_sim_camera* camera, int stalled)
{
    if (!camera)
        return 0;
    camera->model->stall_stream(stalled != 0);
    return 1;
}

int kx_sim_camera_refuse_commands(kx_sim_camera* camera, int refused)
{
    int device = camera ? device_of(camera) : 0;
    return device && sim::usb_bus::hold_commands(device, refused != 0) ? 1 : 0;
}

int kx_sim_camera_block_data_requests(kx_sim_camera* camera, int blocked)
{
    int device = camera ? device_of(camera) : 0;
    // 0x80 sets the IN direction bit of a USB endpoint address, selecting the device-to-host data
    // endpoint.
    return device && sim::usb_bus::block_submissions(device, 0x80 | sim::data_endpoint, blocked != 0) ? 1 : 0;
}

int kx_sim_camera_block_data_requests_for(kx_sim_camera* camera, int milliseconds)
{
    // A non-positive duration skips the device lookup, so the call answers 0 without touching the
    // bus.
    int device = camera && milliseconds > 0 ? device_of(camera) : 0;
    return device && sim::usb_bus::block_submissions(device, 0x80 | sim::data_endpoint, true,
                                                     std::chrono::milliseconds(milliseconds))
               ? 1
               : 0;
}

int kx_sim_camera_blocked_data_requests(kx_sim_camera* camera)
{
    int device = camera ? device_of(camera) : 0;
    // Unlike the calls above, a camera that was never plugged in still reaches the bus, with
    // device 0.
    return camera ? sim::usb_bus::blocked_submissions(device) : -1;
}

int kx_sim_camera_pending_data_requests(kx_sim_camera* camera)
{
    int device = camera ? device_of(camera) : 0;
    return camera ? sim::usb_bus::pending_requests(device, 0x80 | sim::data_endpoint) : -1;
}

int kx_sim_camera_replies_taken(kx_sim_camera* camera)
{
    int device = camera ? device_of(camera) : 0;
    return camera ? sim::usb_bus::replies_taken(device) : -1;
}

int kx_sim_camera_damage_next_frame(kx_sim_camera* camera, int damage)
{
    // damage_of doubles as validation: only a recognised damage code is forwarded.
    if (!camera || damage_of(damage) == sim::Frame_damage::none)
        return 0;
    camera->model->damage_next_frame(damage_of(damage));
    return 1;
}

int kx_sim_camera_truncate_next_frame(kx_sim_camera* camera, int units)
{
    if (!camera || units < 1)
        return 0;
    camera->model->truncate_next_frame(static_cast<std::size_t>(units));
    return 1;
}

int kx_sim_camera_unplug_in_next_frame(kx_sim_camera* camera, int unit)
{
    if (!camera || unit < 0)
        return 0;
    camera->model->leave_bus_in_next_frame(static_cast<std::size_t>(unit));
    return 1;
}

int kx_sim_camera_cut_unit_in_next_frame(kx_sim_camera* camera, int unit, int bytes)
{
    // The byte count must be below data_unit_size, so a cut unit always ends short of a full unit.
    if (!camera || unit < 0 || bytes < 1 || static_cast<std::size_t>(bytes) >= sim::data_unit_size)
        return 0;
    camera->model->cut_unit_in_next_frame(static_cast<std::size_t>(unit), static_cast<std::size_t>(bytes));
    return 1;
}

int kx_sim_camera_keep_in_transit_at_next_stop(kx_sim_camera* camera, int frames, int milliseconds_apart)
{
    if (!camera || frames < 1 || milliseconds_apart < 0)
        return 0;
    // The model takes the spacing as a steady_clock duration, converted here from whole
    // milliseconds.
    camera->model->keep_in_transit_at_next_stop(static_cast<std::size_t>(frames),
                                                std::chrono::milliseconds(milliseconds_apart));
    return 1;
}

int kx_sim_camera_count_from_at_next_arm(kx_sim_camera* camera, unsigned int first)
{
    if (!camera)
        return 0;
    camera->model->count_from_at_next_arm(first);
    return 1;
}
