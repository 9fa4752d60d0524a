// Counting cameras: each camera-interface library in turn, up to 8 cameras.
#include <cstring>

#include "camera_control/oru_camera_control.h"
#include "camera_manager/manager_tables.h"
#include "logging/oru_log.h"

namespace oru {
namespace {

kx::Logger_record& logger() { return class_logger("OruCameraManager"); }

// Every slot up to max_cameras is passed to retire_camera and reset, and the count goes back to
// zero, so each count starts from an empty table.
void clear_slots(Manager_tables& tables)
{
    for (int slot = 0; slot < max_cameras; ++slot) {
        retire_camera(tables, slot);
        tables.slots[slot] = Camera_slot{};
    }
    tables.camera_count = 0;
}

}  // namespace

int OruCameraManager::GetNumberOfCameras()
{
    ORU_LOG(logger(), log_trace, "- enter -");
    // When the lock is not taken, the call reports 0 cameras and leaves the tables untouched.
    if (!Lock()) {
        // The lock was not taken: nothing to release.
        return 0;
    }
    Manager_tables& tables = manager_tables();
    // Counts do not add up: the cameras of an earlier count are retired here and found again
    // below.
    clear_slots(tables);
    // Libraries are counted in position order, so slots fill in that order and each library's
    // cameras take consecutive slots.
    for (int position = 0; position < interface_library_count; ++position) CountLibrary(position);
    // The version text is asked for only when at least one camera was found.
    if (tables.camera_count > 0) camera_manager_version_text();
    const int count = tables.camera_count;
    ORU_LOG(logger(), log_trace, "OruCameraManager::GetNumberOfCameras()  returning %d cameras\n", count);
    Unlock();
    return count;
}

void OruCameraManager::CountLibrary(int position)
{
    Manager_tables& tables = manager_tables();
    // The first slot is set to -1 first, so a library that fails to load, lacks entry points,
    // reports 0 cameras (other than the USB library) or reports -1 has no first slot.
    tables.first_slot[position] = -1;
    const std::string file_name = interface_library_file_name(position);
    Interface_library loaded;
    loaded.library = platform::Library(file_name);
    if (!loaded.library) {
        ORU_LOG(logger(), log_error, "***ERROR***: oru_load_lib(%s) failed i:%d", file_name.c_str(), position);
        return;
    }
    loaded.resolve();
    if (!loaded.has_required_entry_points()) {
        ORU_LOG(logger(), log_error,
                "get_num_cameras:0x%08x  create_camera_interface:0x%08x  destroy_camera_interface:0x%08x",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(loaded.get_num_cameras)),
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(loaded.create_camera_interface)),
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(loaded.destroy_camera_interface)));
        return;
    }
    const int cameras = loaded.get_num_cameras();
    ORU_LOG(logger(), log_trace, "get_num_cameras() %s returned %d", file_name.c_str(), cameras);
    // A library other than the USB one that reports 0 cameras gets lib_unload, when it has one,
    // and is not kept. The USB library is kept even with 0 cameras, so its connection callback
    // below is still set.
    if (cameras == 0 && position != usb_library_position) {
        if (loaded.lib_unload != nullptr) {
            ORU_LOG(logger(), log_trace, "num_cameras == 0: calling lib_unload() on \"%s\" \n", file_name.c_str());
            loaded.lib_unload();
        }
        ORU_LOG(logger(), log_trace, "num_cameras == 0: calling FreeLibrary() on \"%s\" \n", file_name.c_str());
        return;
    }
    if (cameras == -1) {
        // Skipped without unloading. Any other count, negative too, keeps the library.
        loaded.library.abandon();
        return;
    }
    Interface_library& library = tables.libraries[position];
    // The cameras of an earlier count still run in its load.
    if (library.library) tables.retired_libraries.push_back(std::move(library));
    library = std::move(loaded);
    // The library's first slot is the camera count before its cameras are added: with 3 cameras
    // already counted, this library's first camera goes to slot 3.
    tables.first_slot[position] = tables.camera_count;
    ORU_LOG(logger(), log_trace, "OruCameraManager::GetNumberOfCameras() [%s] - returned %d cameras\n",
            file_name.c_str(), cameras);
    // Adding stops at max_cameras: with 6 slots used, max_cameras 8 and 4 cameras reported, only
    // cameras 0 and 1 are added.
    for (int camera = 0; camera < cameras && tables.camera_count < max_cameras; ++camera) AddCamera(position, camera);
    // The library's position goes with the callback, tying its events to this table entry.
    if (library.set_camera_connection_event_callback != nullptr)
        library.set_camera_connection_event_callback(&OruCameraManager::ConnectionCallback, position);
}

void OruCameraManager::AddCamera(int position, int camera_index)
{
    Manager_tables& tables = manager_tables();
    Interface_library& library = tables.libraries[position];
    // The slot is the current count, which goes up only at the end. If creation fails, the count
    // stays the same and the next camera reuses this slot, overwriting its index and name.
    const int slot = tables.camera_count;
    Camera_slot& record = tables.slots[slot];
    record.index_in_library = static_cast<std::uint8_t>(camera_index);
    // The name is fetched before creation because create_camera_interface is given record.name.
    if (library.get_camera_name != nullptr) copy_library_text(record.name, library.get_camera_name(camera_index));
    ICameraInterface* camera_interface = library.create_camera_interface(camera_index, record.name);
    if (camera_interface == nullptr) return;

    if (library.get_camera_interface_type_str == nullptr) {
        copy_library_text(record.interface_type, "unknown");
        ORU_LOG(logger(), log_trace, "get_camera_interface_type_str() is 0 - WTF?!!");
    } else {
        const char* type = library.get_camera_interface_type_str();
        ORU_LOG(logger(), log_trace, "get_camera_interface_type_str() returned:%s", type != nullptr ? type : "");
        copy_library_text(record.interface_type, type);
    }
    // A port type, when the library gives one, overwrites the interface type just stored.
    if (library.get_camera_port_type != nullptr) {
        const char* port = library.get_camera_port_type(camera_index);
        ORU_LOG(logger(), log_trace, "get_camera_port_type(%d) : %s", camera_index, port != nullptr ? port : "");
        copy_library_text(record.interface_type, port);
    }

    // An interface that already has a camera control keeps it. Otherwise a new control is created
    // and attached, so a later count finds it there.
    OruCamera* camera = camera_interface->GetCameraControl();
    if (camera == nullptr) {
        OruCameraControl* control = oru_camera_control_create(camera_interface, record.name);
        camera = control;
        camera_interface->SetCameraControl(control);
    }
    tables.cameras[slot] = camera;
    ORU_LOG(logger(), log_trace, "_oru_camera_array[%d] : 0x%08x", slot,
            static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(camera)));
    record.library = &library;
    if (library.get_camera_address_str != nullptr)
        for (int kind = 0; kind < 3; ++kind)
            copy_library_text(record.address[kind], library.get_camera_address_str(camera_index, kind));
    if (library.get_camera_serial_num_str != nullptr) {
        const char* serial = library.get_camera_serial_num_str(camera_index);
        ORU_LOG(logger(), log_trace, "get_camera_serial_num_str(%d) : %s", camera_index, serial != nullptr ? serial : "");
        copy_library_text(record.serial_number, serial);
    }
    ORU_LOG(logger(), log_trace, "%d: name:%s", slot, record.name);
    // Counting the camera last means only a camera whose interface was created takes up a slot.
    ++tables.camera_count;
}

}  // namespace oru
