// A stand-in device module that counts its calls. Built in variants:
// TEST_MODULE_NAME, TEST_MODULE_TYPE (default "DEVICE"; nullptr answers null),
// TEST_NO_TYPE (no kx_module_get_type at all), TEST_INIT_STATUS (default 0)
// and TEST_DEVICE_IDS (default ".").
#include "kx_export.h"
#include "kx_module_interface.h"
#include "test_module_state.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#ifndef TEST_MODULE_TYPE
#define TEST_MODULE_TYPE KX_MODULE_TYPE_DEVICE
#endif
#ifndef TEST_INIT_STATUS
#define TEST_INIT_STATUS KX_OK
#endif
#ifndef TEST_DEVICE_IDS
// "." is the list when there is no device; it holds no comma, so is_listed finds no id in it.
#define TEST_DEVICE_IDS "."
#endif

namespace {

// A created device: its id, and how many data calls are running on it at this moment, which
// destroy checks.
struct Test_device {
    std::string id;
    std::atomic<int> calls_inside{0};
};

Test_module_state state;

std::mutex devices_mutex;  // guards live_devices and state.last_data_call
// The addresses create handed out that destroy has not yet taken back. enter checks a pointer
// against this set before it dereferences it.
std::set<void*> live_devices;

// Counts a call by kind. Any other call made while the initialise and uninitialise counts are
// equal also counts as made while uninitialised, for example a destroy after one initialise and
// one uninitialise.
void count(Test_call call)
{
    ++state.calls[call];
    if (call != call_initialize && call != call_uninitialize &&
        state.calls[call_initialize] == state.calls[call_uninitialize])
        ++state.calls_while_uninitialised;
}

// A null or empty id is never listed. Otherwise the id must appear followed by a comma, so
// "B-0001" is found in "A-0001,B-0001,".
bool is_listed(const char* device_id)
{
    std::string_view listed(state.device_ids);
    return device_id && *device_id && listed.find(std::string(device_id) + ",") != std::string_view::npos;
}

int get_device_ids(char* buffer, int size)
{
    count(call_get_device_ids);
    // Records the room the caller gave, for tests to check.
    state.device_ids_room = size;
    // Writes as much as fits; a list that fills the buffer has no terminator.
    std::size_t length = std::min(std::strlen(state.device_ids), static_cast<std::size_t>(std::max(size, 0)));
    std::memcpy(buffer, state.device_ids, length);
    return state.device_ids_answer;
}

// The call is counted before the check, so refused creates count too. An unlisted id answers 1 and
// leaves *device unchanged.
int create(const char* device_id, void** device)
{
    count(call_create);
    if (!is_listed(device_id))
        return 1;
    auto* created = new Test_device{device_id};
    {
        std::lock_guard lock(devices_mutex);
        live_devices.insert(created);
    }
    *device = created;
    state.last_created = *device;
    ++state.live_devices;
    return KX_OK;
}

// The device leaves the live set before it is deleted, so a data call arriving afterwards finds it
// dead. A data call still inside at that moment counts as destroyed under call.
int destroy(void* device)
{
    count(call_destroy);
    auto* destroyed = static_cast<Test_device*>(device);
    {
        std::lock_guard lock(devices_mutex);
        live_devices.erase(destroyed);
        if (destroyed->calls_inside != 0)
            ++state.destroyed_under_call;
    }
    delete destroyed;
    --state.live_devices;
    return KX_OK;
}

// The device of a data call, counted inside it; null (and counted as a call
// on a dead device) when it is not alive.
Test_device* enter(void* device)
{
    // Holding the lock across both the check and the increment keeps a destroy from erasing the
    // device between them.
    std::lock_guard lock(devices_mutex);
    if (!live_devices.count(device)) {
        ++state.calls_on_dead_devices;
        return nullptr;
    }
    auto* entered = static_cast<Test_device*>(device);
    ++entered->calls_inside;
    return entered;
}

// Counts the call and answers state.data_answer whatever the device. The name is kept as the
// caller's pointer; its text is not copied.
int data_call(Test_call call, void* device, const char* name, void* value, int size)
{
    count(call);
    {
        std::lock_guard lock(devices_mutex);
        state.last_data_call = {device, name, value, size};
    }
    return state.data_answer;
}

// The device is entered before the data call and left after a yield, which gives a concurrent
// destroy a window to see the call inside. A call on a dead device is still counted and answered.
int device_call(Test_call call, void* device, const char* name, void* value, int size)
{
    Test_device* entered = enter(device);
    int answer = data_call(call, device, name, value, size);
    if (entered) {
        std::this_thread::yield();  // a call that takes a moment, as a device's would
        --entered->calls_inside;
    }
    return answer;
}

int get_data(void* device, const char* name, void* value, int size)
{
    return device_call(call_get_data, device, name, value, size);
}

int set_data(void* device, const char* name, void* value, int size)
{
    return device_call(call_set_data, device, name, value, size);
}

int get_module_data(const char* name, void* value, int size)
{
    return data_call(call_get_module_data, nullptr, name, value, size);
}

int set_module_data(const char* name, void* value, int size)
{
    return data_call(call_set_module_data, nullptr, name, value, size);
}

// Puts the state back as built: the list comes from TEST_DEVICE_IDS and every answer is KX_OK.
void reset()
{
    for (auto& calls : state.calls)
        calls = 0;
    state.live_devices = 0;
    state.calls_while_uninitialised = 0;
    state.destroyed_under_call = 0;
    state.calls_on_dead_devices = 0;
    state.last_created = nullptr;
    state.last_data_call = {};
    state.data_answer = KX_OK;
    state.device_ids_answer = KX_OK;
    state.device_ids_room = 0;
    std::strcpy(state.device_ids, TEST_DEVICE_IDS);
}

// The state as built, also at every load of the module.
const bool reset_at_load = (reset(), true);

struct Function_row {
    const char* name;
    void* function;
};

// The services kx_get_function hands out, each found by its exact name.
const Function_row functions[] = {
    {"get_device_ids", reinterpret_cast<void*>(&get_device_ids)},
    {"create", reinterpret_cast<void*>(&create)},
    {"destroy", reinterpret_cast<void*>(&destroy)},
    {"get_data", reinterpret_cast<void*>(&get_data)},
    {"set_data", reinterpret_cast<void*>(&set_data)},
    {"get_module_data", reinterpret_cast<void*>(&get_module_data)},
    {"set_module_data", reinterpret_cast<void*>(&set_module_data)},
};

}  // namespace

KX_EXPORT Test_module_state* test_module_state()
{
    return &state;
}

KX_EXPORT void test_module_reset()
{
    reset();
}

KX_EXPORT int kx_module_initialize(void)
{
    // Counted even when TEST_INIT_STATUS is a failure, so a failing module still needs one
    // uninitialise to balance.
    count(call_initialize);
    return TEST_INIT_STATUS;
}

KX_EXPORT int kx_module_uninitialize(void)
{
    count(call_uninitialize);
    return KX_OK;
}

KX_EXPORT const char* kx_module_get_name(void)
{
    // TEST_MODULE_NAME has no default, so every variant must define it.
    return TEST_MODULE_NAME;
}

#ifndef TEST_NO_TYPE
// Left out when TEST_NO_TYPE is defined. With TEST_MODULE_TYPE set to nullptr it answers null.
KX_EXPORT const char* kx_module_get_type(void)
{
    return TEST_MODULE_TYPE;
}
#endif

// A null or unknown name answers null.
KX_EXPORT void* kx_get_function(const char* name)
{
    for (const Function_row& row : functions)
        if (name && std::strcmp(row.name, name) == 0)
            return row.function;
    return nullptr;
}
