/*
 * Maps each of the three fixed library positions to a base name and a platform module file name.
 * It also binds a loaded library's entry points, by export name, into Interface_library's function
 * pointers. The manager tests each pointer for null before calling it, and
 * has_required_entry_points tests the three it needs.
 */
#include "camera_manager/interface_libraries.h"

namespace oru {

const char* interface_library_base_name(int position)
{
    static constexpr const char* names[interface_library_count] = {"oru_framegrabber", "oru_ethernet", "oru_usb"};
    // A position outside 0 to 2, such as -1 or 3, yields an empty name instead of reading past the
    // table.
    return position >= 0 && position < interface_library_count ? names[position] : "";
}

std::string interface_library_file_name(int position)
{
    return platform::module_file_name(interface_library_base_name(position));
}

void Interface_library::resolve()
{
    // Every pointer member is reassigned here, so resolving after a new load leaves none from an
    // earlier one.
    get_num_cameras = library.symbol<get_num_cameras_fn>("get_num_cameras");
    create_camera_interface = library.symbol<create_camera_interface_fn>("create_camera_interface");
    destroy_camera_interface = library.symbol<destroy_camera_interface_fn>("destroy_camera_interface");
    get_camera_interface_type_str = library.symbol<get_camera_interface_type_str_fn>("get_camera_interface_type_str");
    get_camera_address_str = library.symbol<get_camera_address_str_fn>("get_camera_address_str");
    get_camera_name = library.symbol<get_camera_name_fn>("get_camera_name");
    get_camera_serial_num_str = library.symbol<get_camera_serial_num_str_fn>("get_camera_serial_num_str");
    get_camera_port_type = library.symbol<get_camera_port_type_fn>("get_camera_port_type");
    lib_unload = library.symbol<lib_unload_fn>("lib_unload");
    set_camera_connection_event_callback =
        library.symbol<set_camera_connection_event_callback_fn>("set_camera_connection_event_callback");
}

}  // namespace oru
