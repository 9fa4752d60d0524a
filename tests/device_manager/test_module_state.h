// What a test device module records about the calls it gets, read by the tests
// through the module's extra exports.
#pragma once

#include <atomic>

enum Test_call {
    call_initialize,
    call_uninitialize,
    call_get_device_ids,
    call_create,
    call_destroy,
    call_get_data,
    call_set_data,
    call_get_module_data,
    call_set_module_data,
    call_kinds
};

// The arguments of the last data call; device is null for module data calls.
struct Data_call {
    void* device;
    const char* name;
    void* value;
    int size;
};

struct Test_module_state {
    std::atomic<int> calls[call_kinds];
    std::atomic<int> live_devices;
    // Device calls made while the module was not initialised.
    std::atomic<int> calls_while_uninitialised;
    // Devices destroyed while a data call was inside them, and data calls on
    // devices that were not (or no longer) alive.
    std::atomic<int> destroyed_under_call;
    std::atomic<int> calls_on_dead_devices;
    std::atomic<void*> last_created;
    Data_call last_data_call;  // written under the module's own lock
    int data_answer;        // what the four data functions answer
    int device_ids_answer;  // what get_device_ids answers
    std::atomic<int> device_ids_room;  // the size get_device_ids was last given
    char device_ids[4096];  // the list get_device_ids writes, "." when no device
};

// Extra exports of a test module: its state, and putting it back as built.
using test_module_state_fn = Test_module_state* (*)();
using test_module_reset_fn = void (*)();
