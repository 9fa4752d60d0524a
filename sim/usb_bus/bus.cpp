// The bus: its devices, listeners and the driver table it installs in the transport.
#include "sim/usb_bus/usb_bus.h"

#include "platform/dynamic_library.h"
#include "sim/usb_bus/header_check.h"
#include "sim/usb_bus/sim_device.h"
#include "usb_driver/driver_backend.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace sim {

namespace {

// A listener with the context pointer that is passed back to it on each event.
struct Subscription {
    Bus_listener listener;
    void* context;
};

// Thread contract: the mutex guards every member; no device call is made under it.
struct Bus {
    std::mutex mutex;
    // Devices are held by shared_ptr, so one that has been copied out under the lock stays alive
    // while it is used, even after remove erases it.
    std::map<int, std::shared_ptr<Sim_device>> devices;
    std::map<int, Subscription> subscriptions;
    // Device numbers start at 1 and are never handed out twice, so 0 can mean "no device".
    int last_device = 0;
    int last_subscription = 0;
    // Atomic because submit counts refusals without taking the mutex.
    std::atomic<int> header_faults{0};
    // Loaded by attach and reset by detach.
    platform::Library transport;
};

Bus& bus()
{
    static auto* instance = new Bus;  // devices' threads may outlive static destruction
    return *instance;
}

std::shared_ptr<Sim_device> find(int number)
{
    Bus& state = bus();
    std::lock_guard lock(state.mutex);
    auto found = state.devices.find(number);
    return found == state.devices.end() ? nullptr : found->second;
}

void notify(Bus_event event, const std::string& path)
{
    // Listeners are called on a copy taken under the lock, so a listener may subscribe or
    // unsubscribe without deadlock; a listener removed after the copy may still get this one
    // event.
    std::map<int, Subscription> subscriptions;
    {
        std::lock_guard lock(bus().mutex);
        subscriptions = bus().subscriptions;
    }
    for (const auto& [id, subscription] : subscriptions)
        subscription.listener(subscription.context, static_cast<int>(event), path.c_str());
}

// Compares two paths, folding ASCII letters to lower case; both must end together, so "usb#A"
// equals "USB#a" but "ab" does not equal "abc".
bool same_path(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return i == a.size() && !b[i];
}

// The driver table.

bool enumerate(const platform::Usb_guid& interface_class, void (*visit)(void*, const char*), void* context)
{
    // For any other interface class it reports success without visiting a path.
    if (std::memcmp(&interface_class, &platform::usb_driver_interface_class, sizeof interface_class) != 0)
        return true;
    // Paths are gathered under the lock and visited after it is released.
    std::vector<std::string> paths;
    {
        std::lock_guard lock(bus().mutex);
        for (const auto& [number, device] : bus().devices)
            if (device->present())
                paths.push_back(device->path());
    }
    for (const std::string& path : paths)
        visit(context, path.c_str());
    return true;
}

// Returns the first device whose path matches and whose open gives a handle; that handle pointer
// is the Usb_device the transport sees, and handle_of turns it back.
platform::Usb_device* open(const char* path)
{
    std::vector<std::shared_ptr<Sim_device>> devices;
    {
        std::lock_guard lock(bus().mutex);
        for (const auto& [number, device] : bus().devices)
            if (same_path(device->path(), path))
                devices.push_back(device);
    }
    for (const auto& device : devices)
        if (Sim_handle* handle = device->open())
            return reinterpret_cast<platform::Usb_device*>(handle);
    return nullptr;
}

Sim_handle* handle_of(platform::Usb_device* device) { return reinterpret_cast<Sim_handle*>(device); }

bool submit(platform::Usb_device* device, platform::Usb_request& request)
{
    // A request whose header fails the check never reaches the device: it is counted, logged to
    // stderr and refused.
    if (const char* fault = header_fault(request)) {
        ++bus().header_faults;
        std::fprintf(stderr, "simulated USB bus: request refused: %s\n", fault);
        return false;
    }
    Sim_handle* handle = handle_of(device);
    return handle->device->submit(handle, request);
}

platform::Usb_outcome result(platform::Usb_device* device, platform::Usb_request& request, std::uint32_t& bytes)
{
    return handle_of(device)->device->result(request, bytes);
}

void cancel(platform::Usb_device* device, platform::Usb_request& request)
{
    handle_of(device)->device->cancel(request);
}

std::uint32_t bus_speed(platform::Usb_device* device)
{
    Sim_handle* handle = handle_of(device);
    return handle->device->bus_speed(handle);
}

void close(platform::Usb_device* device)
{
    Sim_handle* handle = handle_of(device);
    handle->device->close(handle);
    // The handle from the device's open is deleted here, after the device has closed it, so the
    // transport must not use the pointer again.
    delete handle;
}

// Aggregate initialisation, so the functions must stay in the field order of platform::Usb_driver.
const platform::Usb_driver driver{enumerate, open, submit, result, cancel, bus_speed, close};

t_driver_set_backend_fn install_function(const platform::Library& transport)
{
    // Gives null when the library is not loaded or lacks the symbol.
    return transport.symbol<t_driver_set_backend_fn>("t_driver_set_backend");
}

}  // namespace

namespace usb_bus {

bool attach()
{
    Bus& state = bus();
    std::lock_guard lock(state.mutex);
    // The library is loaded once; a later attach installs the table into the same library again.
    // Success needs both the symbol and a return of exactly 1.
    if (!state.transport)
        state.transport = platform::Library(platform::module_file_name("kexon_oru_usb_driver"));
    t_driver_set_backend_fn install = install_function(state.transport);
    return install && install(&driver) == 1;
}

void detach()
{
    Bus& state = bus();
    std::lock_guard lock(state.mutex);
    // Installs null to take the table back out before the library is unloaded.
    if (t_driver_set_backend_fn install = install_function(state.transport))
        install(nullptr);
    state.transport.reset();
}

int plug(std::shared_ptr<Device_behaviour> behaviour, const Device_identity& identity)
{
    if (!behaviour)
        return 0;
    // The number is taken under the lock, but the device is built and started without it; it is in
    // the map before start runs, so lookups by its number work from then on. A null behaviour
    // returns 0.
    int number;
    {
        std::lock_guard lock(bus().mutex);
        number = ++bus().last_device;
    }
    auto device = std::make_shared<Sim_device>(number, identity, std::move(behaviour), notify);
    {
        std::lock_guard lock(bus().mutex);
        bus().devices[number] = device;
    }
    device->start();
    return number;
}

bool unplug(int device)
{
    auto found = find(device);
    // False both for an unknown number and when the device's own unplug fails.
    return found && found->unplug();
}

bool plug_back(int device)
{
    auto found = find(device);
    return found && found->plug_back();
}

bool remove(int device)
{
    std::shared_ptr<Sim_device> found;
    {
        // The device leaves the map under the lock and is stopped after it is released.
        std::lock_guard lock(bus().mutex);
        auto at = bus().devices.find(device);
        if (at == bus().devices.end())
            return false;
        found = at->second;
        bus().devices.erase(at);
    }
    found->stop();
    return true;
}

void remove_all()
{
    std::map<int, std::shared_ptr<Sim_device>> devices;
    {
        std::lock_guard lock(bus().mutex);
        // Swapping empties the bus in one step; each device is then stopped without the lock.
        devices.swap(bus().devices);
    }
    for (auto& [number, device] : devices)
        device->stop();
}

std::string device_path(int device)
{
    auto found = find(device);
    return found ? found->path() : std::string();
}

int pending_requests(int device, std::uint8_t endpoint_address)
{
    auto found = find(device);
    return found ? found->pending_requests(endpoint_address) : 0;
}

bool hold_control(int device, bool hold)
{
    auto found = find(device);
    // The result says only whether the device was found.
    if (found)
        found->hold_control(hold);
    return found != nullptr;
}

bool hold_commands(int device, bool hold)
{
    auto found = find(device);
    if (found)
        found->hold_commands(hold);
    return found != nullptr;
}

bool block_submissions(int device, std::uint8_t endpoint_address, bool block,
                       std::optional<std::chrono::milliseconds> lasting)
{
    auto found = find(device);
    if (found)
        found->block_submissions(endpoint_address, block, lasting);
    return found != nullptr;
}

int replies_taken(int device)
{
    auto found = find(device);
    return found ? found->replies_taken() : 0;
}

int blocked_submissions(int device)
{
    auto found = find(device);
    return found ? found->blocked_submissions() : 0;
}

std::vector<Logged_control> control_log(int device)
{
    auto found = find(device);
    return found ? found->control_log() : std::vector<Logged_control>();
}

int header_faults() { return bus().header_faults.load(); }

int subscribe(Bus_listener listener, void* context)
{
    // 0 for a null listener; ids start at 1.
    if (!listener)
        return 0;
    std::lock_guard lock(bus().mutex);
    int id = ++bus().last_subscription;
    bus().subscriptions[id] = {listener, context};
    return id;
}

void unsubscribe(int subscription)
{
    std::lock_guard lock(bus().mutex);
    // An unknown id is ignored.
    bus().subscriptions.erase(subscription);
}

}  // namespace usb_bus

}  // namespace sim
