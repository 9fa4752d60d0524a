// Connect and disconnect events of the camera-interface libraries.
#include <cstring>

#include "camera_control/oru_camera_control.h"
#include "camera_manager/event_gate.h"
#include "camera_manager/manager_tables.h"
#include "logging/oru_log.h"

namespace oru {
namespace {

// Looked up by name on each call, so this file uses the same named logger as the rest of the
// manager.
kx::Logger_record& logger() { return class_logger("OruCameraManager"); }

// Turns a null library text into an empty one, so the %s log arguments never receive null.
const char* shown(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

// Reached on a library's thread through ConnectionCallback, inside the event gate. It maps the
// library's camera index to a table slot and, on connect, refreshes that slot. It then calls the
// application's callback outside the manager's lock, with copies of the slot's texts. Example:
// library position 1 with first_slot 3 and camera index 2 gives slot 5.
void OruCameraManager::HandleCameraConnectionEvent(int event_id, int camera_index, int library_position)
{
    ORU_LOG(logger(), log_trace, "OruCameraManager::HandleConnectionEvent(event_id:%d, offset:%d, cam_index:%d)\n",
            event_id, library_position, camera_index);
    // -1 is logged as its own case before the range check below, which would also drop it.
    if (library_position == -1) {
        ORU_LOG(logger(), log_trace,
                "OruCameraManagerConnectionEvent(event_id:%d, offset:%d) offset is -1 so we bail\n", event_id,
                library_position);
        return;
    }
    // Positions and indices from outside are checked before they index a table.
    if (library_position < 0 || library_position >= interface_library_count || camera_index < 0) return;
    // Uses the timed lock directly rather than Lock(), so a timeout here does not mark the lock
    // unusable for later callers. Once a failed Lock() has cleared m_LockUsable, every event is
    // dropped here.
    if (!m_LockUsable || !m_Lock.lock_for(lock_timeout)) {
        ORU_LOG(logger(), log_error, "***ERROR***: Lock() failed");
        return;
    }
    // An event a Close from inside a callback did not wait for changes nothing after it.
    if (!manager_event_gate().is_open()) {
        // Every return taken after the lock is held must unlock first, or the next event or Close
        // waits out the whole timeout.
        Unlock();
        return;
    }
    Manager_tables& tables = manager_tables();
    // first_slot starts at -1 in Manager_tables for a library given no slots, and the check below
    // rejects that value.
    const int first = tables.first_slot[library_position];
    ORU_LOG(logger(), log_trace, "_oru_camera_index_offset[offset:%d]:%d\n", library_position, first);
    const int slot = first + camera_index;
    // Bounds the slot to the eight-entry tables. Example: first 6 with camera index 2 gives slot
    // 8, and the event is dropped without reaching the application.
    if (first < 0 || slot >= max_cameras) {
        Unlock();
        return;
    }
    // Only a connect rewrites the slot. A disconnect, or any other event id, leaves the slot's
    // camera and texts as they were and is only relayed.
    if (event_id == ICAMERA_INTERFACE_EVENT_ID_CONNECT) {
        ORU_LOG(logger(), log_trace, "---------ICAMERA_INTERFACE_EVENT_ID_CONNECT-------------");
        ConnectCamera(slot, camera_index, library_position);
    } else if (event_id == ICAMERA_INTERFACE_EVENT_ID_DISCONNECT) {
        ORU_LOG(logger(), log_trace, "---------ICAMERA_INTERFACE_EVENT_ID_DISCONNECT-------------");
    }
    // The texts handed to the application are copied under the lock.
    Camera_slot texts = tables.slots[slot];
    // Released before the application callback runs, so the callback can call back into the
    // manager, for example Close, which takes this lock, without waiting out the timeout.
    Unlock();

    ORU_LOG(logger(), log_trace, "OruCameraManager::HandleCameraConnectionEvent() - event_id:%d index:%d ", event_id,
            slot);
    OruCameraConnectCallback callback;
    void* context;
    {
        // Read under the gate's mutex, the one SetCameraConnectCallback writes under, so the
        // callback and context read here are always a matching pair.
        std::lock_guard guard(manager_event_gate().mutex());
        callback = m_CameraConnectCallback;
        context = m_CameraConnectContext;
    }
    ORU_LOG(logger(), log_trace,
            "OruCameraManager::HandleCameraConnectionEvent() - _oruCameraManager->m_CameraConnectCallback:0x%08x",
            static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(callback)));
    if (callback == nullptr) return;
    // The atomic post-increment gives each call its own number, so its CALLING and RETURNED log
    // lines can be paired.
    const int counter = tables.callback_counter++;
    ORU_LOG(logger(), log_trace,
            "OruCameraManager::HandleCameraConnectionEvent() %d - CALLING _oruCameraManager->m_CameraConnectCallback()",
            counter);
    {
        // The scope lives only around the application's call; Close checks
        // Callback_scope::inside_callback() to decide whether to wait on the gate for events under
        // way.
        const Callback_scope inside;
        callback(event_id, slot, texts.name, texts.serial_number, texts.interface_type, context);
    }
    ORU_LOG(logger(), log_trace,
            "OruCameraManager::HandleCameraConnectionEvent() %d - RETURNED from "
            "_oruCameraManager->m_CameraConnectCallback()",
            counter);
}

// Runs with the manager's lock held, on a slot and library position already checked. It fills the
// slot's texts from the library. Then, unless the port type names USB 2.0, it makes a new camera
// interface and control for the slot and retires the control the slot held.
void OruCameraManager::ConnectCamera(int slot, int camera_index, int library_position)
{
    Manager_tables& tables = manager_tables();
    Interface_library& library = tables.libraries[library_position];
    Camera_slot& record = tables.slots[slot];
    // The slot's texts and port type are those of the camera that connected.
    record.index_in_library = static_cast<std::uint8_t>(camera_index);
    const char* file_name = interface_library_base_name(library_position);
    // When a text entry point is missing, that field keeps its earlier text.
    if (library.get_camera_name != nullptr) {
        const char* name = library.get_camera_name(camera_index);
        copy_library_text(record.name, name);
        ORU_LOG(logger(), log_trace, "%s - get_camera_name(%d) returned %s ", file_name, camera_index, shown(name));
    } else {
        ORU_LOG(logger(), log_trace, "***ERROR***: %s - does not have a get_camera_name() func.)", file_name);
    }
    if (library.get_camera_serial_num_str != nullptr) {
        const char* serial = library.get_camera_serial_num_str(camera_index);
        copy_library_text(record.serial_number, serial);
        ORU_LOG(logger(), log_trace, "%s - get_camera_serial_num_str(%d) returned %s ", file_name, camera_index,
                shown(serial));
    } else {
        ORU_LOG(logger(), log_trace, "***ERROR***: %s - does not have a get_camera_serial_num_str() func.)",
                file_name);
    }
    if (library.get_camera_port_type != nullptr) {
        ORU_LOG(logger(), log_trace, "_icamera_libs[%d].get_camera_port_type(cam_index:%d)", library_position,
                camera_index);
        // copy_library_text keeps at most 63 characters and leaves the field empty when the
        // library returns null.
        copy_library_text(record.interface_type, library.get_camera_port_type(camera_index));
        ORU_LOG(logger(), log_trace, "port_type_str:%s   copying into _oru_camera_interface_type_str[index:%d]",
                record.interface_type, slot);
        // A camera whose port type contains "USB 2.0" gets its texts but no new control; the slot
        // keeps whatever camera it already held.
        if (std::strstr(record.interface_type, "USB 2.0") != nullptr) return;
    }
    // Also reached when the library has no get_camera_port_type.
    if (library.create_camera_interface == nullptr) return;
    ORU_LOG(logger(), log_trace, "calling %s - create_camera_interface(cam_dll_index:%d)\n", file_name, camera_index);
    // Receives record.name as just refreshed above, or its earlier text when the library lacks
    // get_camera_name.
    ICameraInterface* camera_interface = library.create_camera_interface(camera_index, record.name);
    if (camera_interface == nullptr) {
        ORU_LOG(logger(), log_error, "***ERROR***: failed to create camera interface\n");
        return;
    }
    ORU_LOG(logger(), log_trace, "calling oru_camera_control_create(camera:0x%08x, str:%s)",
            static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(camera_interface)), record.name);
    OruCameraControl* control = oru_camera_control_create(camera_interface, record.name);
    // The previous control is retired, not destroyed, because the application may still hold it.
    // retire_camera reads slots[slot].library to pick the destroy entry point, so record.library
    // must be updated only after this call.
    retire_camera(tables, slot);
    // Slots of two libraries may overlap: the slot names the library of the
    // control it holds now, which destroys that control's object.
    tables.cameras[slot] = control;
    record.library = &library;
    ORU_LOG(logger(), log_trace,
            "returned from oru_camera_control_create(camera:0x%08x, str:%s) _oru_camera_array[%d]:0x%08x",
            static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(camera_interface)), record.name, slot,
            static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(control)));
}

}  // namespace oru
