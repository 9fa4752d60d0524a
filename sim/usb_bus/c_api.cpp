// The C face of the bus and of its scripted devices.
#include "sim/usb_bus/kx_sim_usb_bus.h"

#include "sim/usb_bus/scripted_device.h"
#include "sim/usb_bus/usb_bus.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// A second registry of the scripted devices, under the same numbers as the bus, so the
// kx_sim_scripted_* calls can reach methods the bus does not expose.
struct Scripted_devices {
    std::mutex mutex;
    std::map<int, std::shared_ptr<sim::Scripted_device>> devices;
};

Scripted_devices& scripted()
{
    // Heap-allocated and never destroyed, like the bus.
    static auto* instance = new Scripted_devices;
    return *instance;
}

std::shared_ptr<sim::Scripted_device> scripted_device(int device)
{
    std::lock_guard lock(scripted().mutex);
    auto found = scripted().devices.find(device);
    return found == scripted().devices.end() ? nullptr : found->second;
}

sim::Scripted_device::Bytes bytes_of(const void* bytes, int length)
{
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    // A null pointer or a length of zero or less gives no bytes.
    return bytes && length > 0 ? sim::Scripted_device::Bytes(first, first + length) : sim::Scripted_device::Bytes();
}

int copy_out(const std::vector<std::uint8_t>& bytes, void* buffer, int size)
{
    // Copies as much as fits but returns the full size, so a caller can tell it was cut: 40 bytes
    // into a 16-byte buffer copies 16 and returns 40.
    if (buffer && size > 0)
        std::memcpy(buffer, bytes.data(), std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(size)));
    return static_cast<int>(bytes.size());
}

}  // namespace

int kx_sim_usb_bus_attach(void) { return sim::usb_bus::attach() ? 1 : 0; }

int kx_sim_usb_bus_detach(void)
{
    sim::usb_bus::detach();
    // Always reports 1, whatever the transport did.
    return 1;
}

int kx_sim_usb_bus_plug_scripted(uint16_t vendor_id, uint16_t product_id, uint32_t bus_speed)
{
    auto device = std::make_shared<sim::Scripted_device>();
    // The device is registered for scripting only after plug succeeds; a 0 from plug leaves the
    // registry as it was.
    int number = sim::usb_bus::plug(device, {vendor_id, product_id, bus_speed});
    std::lock_guard lock(scripted().mutex);
    if (number)
        scripted().devices[number] = device;
    return number;
}

int kx_sim_usb_bus_unplug(int device) { return sim::usb_bus::unplug(device) ? 1 : 0; }

int kx_sim_usb_bus_plug_back(int device) { return sim::usb_bus::plug_back(device) ? 1 : 0; }

int kx_sim_usb_bus_remove(int device)
{
    {
        std::lock_guard lock(scripted().mutex);
        // The scripted entry goes first, then the bus device; the result is the bus's answer
        // alone.
        scripted().devices.erase(device);
    }
    return sim::usb_bus::remove(device) ? 1 : 0;
}

void kx_sim_usb_bus_remove_all(void)
{
    {
        std::lock_guard lock(scripted().mutex);
        scripted().devices.clear();
    }
    sim::usb_bus::remove_all();
}

int kx_sim_usb_bus_device_path(int device, char* buffer, int size)
{
    std::string path = sim::usb_bus::device_path(device);
    // Fails, writing nothing, unless the path and its NUL fit: a 10-character path needs a size of
    // at least 11.
    if (path.empty() || !buffer || size <= 0 || path.size() >= static_cast<std::size_t>(size))
        return 0;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 1;
}

int kx_sim_usb_bus_pending_requests(int device, int endpoint_address)
{
    // The endpoint is narrowed to a byte, so 0x81 stays 0x81 but values above 255 wrap.
    return sim::usb_bus::pending_requests(device, static_cast<std::uint8_t>(endpoint_address));
}

int kx_sim_usb_bus_hold_control(int device, int hold) { return sim::usb_bus::hold_control(device, hold != 0) ? 1 : 0; }

int kx_sim_usb_bus_block_submissions(int device, int endpoint_address, int block)
{
    return sim::usb_bus::block_submissions(device, static_cast<std::uint8_t>(endpoint_address), block != 0) ? 1 : 0;
}

int kx_sim_usb_bus_blocked_submissions(int device) { return sim::usb_bus::blocked_submissions(device); }

int kx_sim_usb_bus_control_count(int device) { return static_cast<int>(sim::usb_bus::control_log(device).size()); }

int kx_sim_usb_bus_control_at(int device, int index, kx_sim_control_setup* setup, void* data, int size)
{
    // Each call takes a new copy of the log, so a count read earlier may not match the log this
    // index is taken from if more control traffic has arrived in between.
    auto log = sim::usb_bus::control_log(device);
    if (index < 0 || static_cast<std::size_t>(index) >= log.size())
        return -1;
    const sim::Logged_control& entry = log[static_cast<std::size_t>(index)];
    if (setup)
        *setup = {entry.setup.request_type, entry.setup.request, entry.setup.value, entry.setup.index,
                  entry.setup.length};
    return copy_out(entry.data, data, size);
}

int kx_sim_usb_bus_header_faults(void) { return sim::usb_bus::header_faults(); }

int kx_sim_usb_bus_subscribe(kx_sim_usb_bus_listener listener, void* context)
{
    return sim::usb_bus::subscribe(listener, context);
}

void kx_sim_usb_bus_unsubscribe(int subscription) { sim::usb_bus::unsubscribe(subscription); }

int kx_sim_scripted_queue_reply(int device, const void* bytes, int length)
{
    auto found = scripted_device(device);
    if (found)
        found->queue_reply(bytes_of(bytes, length));
    return found ? 1 : 0;
}

int kx_sim_scripted_push_data(int device, const void* bytes, int length)
{
    auto found = scripted_device(device);
    // A chunk must be non-empty and no larger than sim::data_unit_size, or nothing is pushed and 0
    // is returned.
    if (!found || !bytes || length <= 0 || static_cast<std::size_t>(length) > sim::data_unit_size)
        return 0;
    found->push_data(bytes_of(bytes, length));
    return 1;
}

int kx_sim_scripted_set_control_reply(int device, const void* bytes, int length)
{
    auto found = scripted_device(device);
    if (found)
        found->set_control_reply(bytes_of(bytes, length));
    return found ? 1 : 0;
}

int kx_sim_scripted_stall_control(int device, int stall)
{
    auto found = scripted_device(device);
    if (found)
        found->stall_control(stall != 0);
    return found ? 1 : 0;
}

int kx_sim_scripted_command_count(int device)
{
    auto found = scripted_device(device);
    return found ? static_cast<int>(found->commands().size()) : 0;
}

int kx_sim_scripted_command_at(int device, int index, void* buffer, int size)
{
    auto found = scripted_device(device);
    if (!found)
        return -1;
    auto commands = found->commands();
    if (index < 0 || static_cast<std::size_t>(index) >= commands.size())
        return -1;
    return copy_out(commands[static_cast<std::size_t>(index)], buffer, size);
}
