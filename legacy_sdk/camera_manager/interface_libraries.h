// The camera-interface libraries the manager loads, in their fixed order, and
// the entry points it keeps of each.
#pragma once

#include <string>

#include "oru_camera_interface.h"
#include "platform/dynamic_library.h"

namespace oru {

constexpr int interface_library_count = 3;

// "oru_framegrabber", "oru_ethernet", "oru_usb" by position.
const char* interface_library_base_name(int position);
// The file the manager loads: the base name with the platform's module extension.
std::string interface_library_file_name(int position);
// The USB interface library stays loaded with no camera.
constexpr int usb_library_position = 2;

// A loaded library and its entry points; only the first three are required.
struct Interface_library {
    platform::Library library;
    get_num_cameras_fn get_num_cameras = nullptr;
    create_camera_interface_fn create_camera_interface = nullptr;
    destroy_camera_interface_fn destroy_camera_interface = nullptr;
    get_camera_interface_type_str_fn get_camera_interface_type_str = nullptr;
    get_camera_address_str_fn get_camera_address_str = nullptr;
    get_camera_name_fn get_camera_name = nullptr;
    get_camera_serial_num_str_fn get_camera_serial_num_str = nullptr;
    get_camera_port_type_fn get_camera_port_type = nullptr;
    lib_unload_fn lib_unload = nullptr;
    set_camera_connection_event_callback_fn set_camera_connection_event_callback = nullptr;

    // Resolves every entry point of the loaded library.
    void resolve();
    bool has_required_entry_points() const
    {
        return get_num_cameras != nullptr && create_camera_interface != nullptr && destroy_camera_interface != nullptr;
    }
};

}  // namespace oru
