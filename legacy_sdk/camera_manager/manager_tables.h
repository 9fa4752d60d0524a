// The camera manager's process-wide tables.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "camera_manager/interface_libraries.h"
#include "camera_manager/oru_camera_manager.h"

namespace oru {

constexpr int text_size = 64;

struct Camera_slot {
    char name[text_size]{};
    char serial_number[text_size]{};
    char interface_type[text_size]{};
    char address[3][text_size]{};
    std::uint8_t index_in_library = 0;
    Interface_library* library = nullptr;
};

// A camera replaced by a later count or a connect event: kept, not freed,
// because the application may still hold it; released by Close.
struct Retired_camera {
    OruCamera* camera = nullptr;
    destroy_camera_interface_fn destroy_camera_interface = nullptr;
};

struct Manager_tables {
    int camera_count = 0;
    OruCamera* cameras[max_cameras]{};
    Camera_slot slots[max_cameras];
    Interface_library libraries[interface_library_count];
    int first_slot[interface_library_count] = {-1, -1, -1};
    std::atomic<int> callback_counter{0};
    std::vector<Retired_camera> retired_cameras;
    std::vector<Interface_library> retired_libraries;  // loads of earlier counts
};

// Moves the camera of a slot, if any, to the retired cameras.
void retire_camera(Manager_tables& tables, int slot);

// Guarded by the manager's lock while counting, handling an event or closing.
Manager_tables& manager_tables();

class Event_gate;
Event_gate& manager_event_gate();

// Copies a library's text into a 64-byte field: at most 63 characters, always
// terminated; a null text leaves the field empty.
void copy_library_text(char (&field)[text_size], const char* text);

}  // namespace oru
