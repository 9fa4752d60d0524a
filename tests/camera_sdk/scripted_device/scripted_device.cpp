// Thread contract: one mutex guards all state; waits use one condition variable.
#include "scripted_device.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kx_camera_sdk.h"
#include "kx_module_interface.h"

namespace {

// One simulated device. replies here override the global ones. commands logs each get or set name
// the SDK sends. buffer is the memory handed over by "arm", cut into pieces of slot bytes. ready
// queues the filled pieces in push order.
struct Device {
    explicit Device(std::string device_id) : id(std::move(device_id)) {}

    std::string id;
    bool open = false;
    std::vector<std::string> commands;
    std::map<std::string, std::string> replies;
    std::uint8_t* buffer = nullptr;
    std::uint64_t buffer_size = 0;
    // slot is the size of one frame piece; next_slot counts pieces handed out and wraps through
    // the buffer by modulo.
    std::uint64_t slot = 0;
    std::uint64_t next_slot = 0;
    std::deque<std::uint8_t*> ready;
    // Set by destroy and by "stop" to wake a blocking frame read; a blocking read clears it again.
    bool stop = false;
    int waits = 0;
    int waiting = 0;  // calls inside "image_wait_per_frame" now
    int poll_timeout_ms = 100;
};

// Arrivals and removals are queued in events as "1,id" or "0,id". released is a one-shot wake for
// one listener, and releases counts every release ever asked for.
struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::list<Device> devices;
    std::map<std::string, std::string> replies;
    std::deque<std::string> events;
    bool released = false;
    int listeners = 0;  // calls inside "connect_disconnect" now
    int releases = 0;
    int frame_wait_status = 0;
};

// A function-local static gives every caller in the process the same State, created on first use.
State& state()
{
    static State s;
    return s;
}

// A std::list keeps element addresses fixed, so the Device* handed out by create stays valid while
// other devices are added.
Device* find(State& s, const std::string& id)
{
    auto found = std::find_if(s.devices.begin(), s.devices.end(), [&](const Device& d) { return d.id == id; });
    return found == s.devices.end() ? nullptr : &*found;
}

// Commands with a blank carry a value; these three bare words also count as sets and so default to
// "Success".
bool is_set_command(const std::string& command)
{
    return command.find(' ') != std::string::npos || command == "arm" || command == "stop" || command == "start";
}

// Lookup order is the device's own reply, then the global reply, then a default that depends on
// whether the command is a set.
std::string reply_for(State& s, Device& device, const std::string& command)
{
    if (auto found = device.replies.find(command); found != device.replies.end())
        return found->second;
    if (auto found = s.replies.find(command); found != s.replies.end())
        return found->second;
    return is_set_command(command) ? "Success" : "Command not found";
}

// As a bounded string copy: the reply, then zeros up to size bytes.
void copy_reply(const std::string& reply, void* out, int size)
{
    if (!out || size <= 0)
        return;
    std::size_t room = static_cast<std::size_t>(size);
    std::memset(out, 0, room);
    std::memcpy(out, reply.data(), std::min(reply.size(), room));
}

// atoi turns a non-numeric reply such as "Command not found" into 0, so an unscripted width or
// height reads as 0.
int number_reply(State& s, Device& device, const char* command)
{
    return std::atoi(reply_for(s, device, command).c_str());
}

// Each id is followed by a comma and the list ends with a dot, for example "dev1,dev2,."; with no
// devices it is just ".".
int get_device_ids(char* buffer, int size)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::string list;
    for (auto& device : s.devices)
        list += device.id + ",";
    list += ".";
    copy_reply(list, buffer, size);
    return 0;
}

// Returns 1 for an unknown id, a device that is already open, or a null out, so each device has at
// most one open handle.
int create(const char* device_id, void** out)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    Device* device = device_id ? find(s, device_id) : nullptr;
    if (!device || device->open || !out)
        return 1;
    device->open = true;
    device->stop = false;
    *out = device;
    return 0;
}

// The device stays in the list. Setting stop and notifying lets a thread blocked in a frame wait
// return.
int destroy(void* handle)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto* device = static_cast<Device*>(handle);
    device->open = false;
    device->buffer = nullptr;
    device->ready.clear();
    device->stop = true;
    s.changed.notify_all();
    return 0;
}

// A blocking read waits with no timeout, while a poll waits at most poll_timeout_ms. A failure
// status from scripted_fail_frame_waits wins over everything else. Stop ends a blocking read once:
// it returns 0 without writing out and clears the flag. Otherwise out receives the oldest ready
// pointer, or null when none came.
int take_frame(State& s, Device& device, std::unique_lock<std::mutex>& lock, bool wait, void* out)
{
    auto ready = [&] { return !device.ready.empty() || device.stop || s.frame_wait_status != 0; };
    if (wait) {
        ++device.waits;
        ++device.waiting;
        s.changed.wait(lock, ready);
        --device.waiting;
    } else {
        s.changed.wait_for(lock, std::chrono::milliseconds(device.poll_timeout_ms), ready);
    }
    if (s.frame_wait_status)
        return s.frame_wait_status;
    std::uint8_t* frame = nullptr;
    if (device.stop && wait) {
        device.stop = false;
        return 0;
    }
    if (!device.ready.empty()) {
        frame = device.ready.front();
        device.ready.pop_front();
    }
    std::memcpy(out, &frame, sizeof frame);
    return 0;
}

int get_data(void* handle, const char* name, void* out, int size)
{
    auto& s = state();
    std::unique_lock lock(s.mutex);
    auto& device = *static_cast<Device*>(handle);
    std::string command = name;
    // Both frame reads need an out buffer for one pointer; without it they return 6.
    if (command == "image_wait_per_frame" || command == "image_poll")
        return out ? take_frame(s, device, lock, command == "image_wait_per_frame", out) : 6;
    // Reads of the poll timeout are not logged as commands.
    if (command == "image_poll_timeout_ms") {
        copy_reply(std::to_string(device.poll_timeout_ms), out, size);
        return 0;
    }
    device.commands.push_back(command);
    copy_reply(reply_for(s, device, command), out, std::min(size, 256));
    return 0;
}

// The timeout, metadata and retire names are handled without being logged. Every other name is
// logged, and its reply is written back into value.
int set_data(void* handle, const char* name, void* value, int size)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto& device = *static_cast<Device*>(handle);
    std::string command = name;
    if (command == "image_poll_timeout_ms") {
        device.poll_timeout_ms = std::atoi(static_cast<const char*>(value));
        return 0;
    }
    if (command == "image_metadata")
        return 0;
    if (command == "retire") {
        device.buffer = nullptr;
        device.ready.clear();
        return 0;
    }
    device.commands.push_back(command);
    // Each slot holds two bytes per pixel plus 16384 bytes. For example, a 4 by 2 image gives
    // 2*4*2+16384 = 16400. The buffer is then used from its start again.
    if (command == "arm") {
        std::uint64_t width = number_reply(s, device, "image_width");
        std::uint64_t height = number_reply(s, device, "image_height");
        device.slot = 2 * width * height + 16384;
        device.buffer = static_cast<std::uint8_t*>(value);
        device.buffer_size = static_cast<std::uint64_t>(size);
        device.next_slot = 0;
        device.ready.clear();
        device.stop = false;
    } else if (command == "stop") {
        device.stop = true;
        s.changed.notify_all();
    }
    // For "arm", value is the frame buffer itself, so the reply is written into its first bytes.
    copy_reply(reply_for(s, device, command), value, std::min(size, 128));
    return 0;
}

// Only "connect_disconnect" does anything. It blocks until an event or a release arrives, and
// listeners counts the calls blocked here. Any other name returns 0 and leaves value untouched.
int get_module_data(const char* name, void* value, int size)
{
    auto& s = state();
    std::unique_lock lock(s.mutex);
    if (std::strcmp(name, "connect_disconnect") != 0)
        return 0;
    ++s.listeners;
    s.changed.wait(lock, [&] { return !s.events.empty() || s.released; });
    --s.listeners;
    // As the camera module answers: the oldest event, or an empty text for a release.
    std::string reply;
    if (!s.events.empty()) {
        reply = s.events.front();
        s.events.pop_front();
    } else {
        // Clearing the flag lets one release end one listener call. A release made while nobody
        // listens ends the next call at once.
        s.released = false;
    }
    copy_reply(reply, value, size);
    return 0;
}

// Each release is counted and wakes every listener, but only one of them consumes it; the others
// go back to waiting.
int set_module_data(const char* name, void*, int)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (std::strcmp(name, "connect_disconnect_release") == 0) {
        ++s.releases;
        s.released = true;
        s.changed.notify_all();
    }
    return 0;
}

// Returns null before arm, after destroy or retire, or when the buffer cannot hold one slot.
// Pieces are reused round robin: a 50000-byte buffer with 16400-byte slots has 3 pieces, so the
// fourth push reuses the first.
std::uint8_t* next_slot(Device& device)
{
    if (!device.buffer || device.slot == 0 || device.buffer_size < device.slot)
        return nullptr;
    std::uint64_t slots = device.buffer_size / device.slot;
    return device.buffer + (device.next_slot++ % slots) * device.slot;
}

}  // namespace

// Initialize and uninitialize do nothing; the simulated state lives in State and is cleared only
// by scripted_reset.
KX_EXPORT int kx_module_initialize(void) { return 0; }
KX_EXPORT int kx_module_uninitialize(void) { return 0; }
KX_EXPORT const char* kx_module_get_name(void) { return "KEXON_ORU_VN_CAMERA_DEVICE"; }
KX_EXPORT const char* kx_module_get_type(void) { return KX_MODULE_TYPE_DEVICE; }
KX_EXPORT const char* kx_module_get_version(void) { return "scripted"; }
KX_EXPORT int64_t kx_get_mod_attribute_value(const char*) { return 0; }

// Unknown names and a null name return nullptr.
KX_EXPORT void* kx_get_function(const char* name)
{
    const std::map<std::string, void*> functions = {
        {"get_device_ids", reinterpret_cast<void*>(get_device_ids)},
        {"create", reinterpret_cast<void*>(create)},
        {"destroy", reinterpret_cast<void*>(destroy)},
        {"get_data", reinterpret_cast<void*>(get_data)},
        {"set_data", reinterpret_cast<void*>(set_data)},
        {"get_module_data", reinterpret_cast<void*>(get_module_data)},
        {"set_module_data", reinterpret_cast<void*>(set_module_data)},
    };
    auto found = functions.find(name ? name : "");
    return found == functions.end() ? nullptr : found->second;
}

// listeners is left alone because it counts calls still blocked, which a reset does not end.
void scripted_reset(void)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.devices.clear();
    s.replies.clear();
    s.events.clear();
    s.released = false;
    s.releases = 0;
    s.frame_wait_status = 0;
}

void scripted_add_device(const char* device_id)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.devices.emplace_back(device_id);
}

// Only devices that are not open are removed, so a handle from create is never freed under its
// user.
void scripted_remove_device(const char* device_id)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.devices.remove_if([&](const Device& d) { return d.id == device_id && !d.open; });
}

void scripted_set_reply(const char* command, const char* reply)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.replies[command] = reply;
}

void scripted_set_device_reply(const char* device_id, const char* command, const char* reply)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (auto* device = find(s, device_id))
        device->replies[command] = reply;
}

// Each command ends in a newline. Returns 1 when the text had to be cut to size - 1 bytes; size
// must be at least 1.
int scripted_commands(const char* device_id, char* buffer, int size)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::string text;
    if (auto* device = find(s, device_id)) {
        for (auto& command : device->commands)
            text += command + "\n";
    }
    std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length < text.size() ? 1 : 0;
}

void scripted_clear_commands(const char* device_id)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (auto* device = find(s, device_id))
        device->commands.clear();
}

int scripted_open_devices(void)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(std::count_if(s.devices.begin(), s.devices.end(), [](const Device& d) { return d.open; }));
}

// Writes eight 32-bit metadata words, 32 bytes, then one 16-bit value per pixel: first, first + 1
// and so on, wrapping at 65536. The pixel count, (slot - 16384) / 2, equals width * height.
// Returns 1 for an unknown device or when no slot is available.
int scripted_push_frame(const char* device_id, unsigned frame_count, unsigned short first)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    Device* device = find(s, device_id);
    std::uint8_t* slot = device ? next_slot(*device) : nullptr;
    if (!slot)
        return 1;
    const std::uint32_t block[] = {KX_CAMERA_METADATA_MAGIC, 0, KX_CAMERA_METADATA_FCNT, frame_count,
                                   KX_CAMERA_METADATA_IOFF, 4, KX_CAMERA_METADATA_ENDT, 0};
    std::memcpy(slot, block, sizeof block);
    std::uint64_t pixels = (device->slot - 16384) / 2;
    auto* image = slot + sizeof block;
    for (std::uint64_t i = 0; i < pixels; ++i) {
        auto value = static_cast<std::uint16_t>(first + i);
        std::memcpy(image + 2 * i, &value, 2);
    }
    device->ready.push_back(slot);
    s.changed.notify_all();
    return 0;
}

int scripted_push_raw_frame(const char* device_id, const void* bytes, int size)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    Device* device = find(s, device_id);
    std::uint8_t* slot = device ? next_slot(*device) : nullptr;
    // Bytes longer than one slot are rejected.
    if (!slot || static_cast<std::uint64_t>(size) > device->slot)
        return 1;
    std::memcpy(slot, bytes, static_cast<std::size_t>(size));
    device->ready.push_back(slot);
    s.changed.notify_all();
    return 0;
}

// Any non-zero kind is queued as an arrival, for example "1,dev1"; zero is queued as a removal,
// "0,dev1".
void scripted_hotplug(int kind, const char* device_id)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.events.push_back(std::string(kind ? "1," : "0,") + device_id);
    s.changed.notify_all();
}

// While non-zero, every frame wait, blocking or polling, returns this status; setting 0 ends it.
void scripted_fail_frame_waits(int status)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.frame_wait_status = status;
    s.changed.notify_all();
}

// waits counts every blocking read ever started, while waiting counts only those still blocked.
int scripted_frame_waits(const char* device_id)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    Device* device = find(s, device_id);
    return device ? device->waits : 0;
}

int scripted_frame_waiters(const char* device_id)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    Device* device = find(s, device_id);
    return device ? device->waiting : 0;
}

int scripted_ready_frames(const char* device_id)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    Device* device = find(s, device_id);
    return device ? static_cast<int>(device->ready.size()) : 0;
}

int scripted_hotplug_listeners(void)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.listeners;
}

// Events queued that no listener has taken yet.
int scripted_hotplug_pending(void)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.events.size());
}

int scripted_hotplug_releases(void)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.releases;
}
