#include "camera_manager/oru_camera_manager.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "camera_control/oru_camera_control.h"
#include "camera_manager/event_gate.h"
#include "camera_manager/manager_tables.h"
#include "logging/oru_log.h"

namespace oru {
namespace {

constexpr const char* logger_name = "OruCameraManager";

std::atomic<OruCameraManager*> instance{nullptr};

kx::Logger_record& logger() { return class_logger(logger_name); }

bool in_range(int index) { return index >= 0 && index < max_cameras; }

const char* text_or_null(const char* text) { return text[0] != '\0' ? text : nullptr; }

// Every camera in the tables is a control this manager made.
OruCameraControl* as_control(OruCamera* camera)
{
    return static_cast<OruCameraControl*>(static_cast<OruCameraInternal*>(camera));
}

// Destroys a camera-interface object once every control around it has gone.
std::shared_ptr<void> keeper_of(ICameraInterface* object, destroy_camera_interface_fn destroy)
{
    if (destroy == nullptr) return nullptr;
    return {object, [destroy](void* kept) { destroy(static_cast<ICameraInterface*>(kept)); }};
}

}  // namespace

Manager_tables& manager_tables()
{
    static Manager_tables tables;
    return tables;
}

Event_gate& manager_event_gate()
{
    static Event_gate gate;
    return gate;
}

void retire_camera(Manager_tables& tables, int slot)
{
    if (tables.cameras[slot] == nullptr) return;
    const Interface_library* library = tables.slots[slot].library;
    tables.retired_cameras.push_back(
        {tables.cameras[slot], library != nullptr ? library->destroy_camera_interface : nullptr});
    tables.cameras[slot] = nullptr;
}

void copy_library_text(char (&field)[text_size], const char* text)
{
    std::memset(field, 0, sizeof field);
    if (text != nullptr) std::memcpy(field, text, strnlen(text, sizeof field - 1));
}

OruCameraManager* OruCameraManager::Create()
{
    ORU_LOG(logger(), log_trace, "Enter");
    if (instance == nullptr) instance = new (std::nothrow) OruCameraManager();
    ORU_LOG(logger(), log_trace, "Exit");
    return instance;
}

bool OruCameraManager::Destroy(OruCameraManager* manager)
{
    bool released = true;
    // An event that a close from inside a callback did not wait for may still
    // use the manager and its logger: the last such event deletes the manager,
    // and the logger stays for the next one.
    if (manager != nullptr && instance.compare_exchange_strong(manager, nullptr))
        released = manager_event_gate().release_after_events([manager] { delete manager; });
    if (released) release_class_logger(logger_name);
    return true;
}

void OruCameraManager::AwaitLeftovers()
{
    OruCameraControl::AwaitDestroys();
    manager_event_gate().await_others();
}

bool OruCameraManager::Open()
{
    Manager_tables& tables = manager_tables();
    for (int slot = 0; slot < max_cameras; ++slot) {
        tables.cameras[slot] = nullptr;
        tables.slots[slot].library = nullptr;
    }
    for (Interface_library& library : tables.libraries) library = Interface_library{};
    manager_event_gate().open();
    return true;
}

bool OruCameraManager::Lock()
{
    if (m_LockUsable) m_LockUsable = m_Lock.lock_for(lock_timeout);
    if (!m_LockUsable) ORU_LOG(logger(), log_error, "***ERROR***: Lock() failed");
    return m_LockUsable;
}

void OruCameraManager::Unlock() { m_Lock.unlock(); }

bool OruCameraManager::Close()
{
    // No event reaches the application once Close has begun; one already
    // running finishes first (unless it is the caller itself, or the caller
    // is inside a callback: the event may be waiting for it).
    const bool events_done = manager_event_gate().close(!Callback_scope::inside_callback());
    if (!m_LockUsable || !m_Lock.lock_for(lock_timeout)) {
        ORU_LOG(logger(), log_error, "***ERROR***: Lock() failed");
        return true;
    }
    const bool cameras_gone = ReleaseCameras();
    Unlock();
    // Unloading waits for the libraries' threads, which may be waiting for the lock.
    ReleaseLibraries(cameras_gone && events_done);
    return true;
}

bool OruCameraManager::ReleaseCameras()
{
    Manager_tables& tables = manager_tables();
    for (int slot = 0; slot < max_cameras; ++slot) retire_camera(tables, slot);
    tables.camera_count = 0;
    // A library that keeps its objects answers a recount with the same object,
    // and with the control it holds: a control or an object may be listed more
    // than once. Each goes once, and objects only after every control that may
    // still use them.
    std::vector<OruCamera*> released;
    std::vector<std::pair<ICameraInterface*, std::shared_ptr<void>>> keepers;
    // All before any is released: from here no callback of any of them
    // begins, and a take on any gives its image back.
    for (const Retired_camera& retired : tables.retired_cameras) as_control(retired.camera)->BeginDestroy();
    bool all_gone = true;
    for (const Retired_camera& retired : tables.retired_cameras) {
        if (std::find(released.begin(), released.end(), retired.camera) != released.end()) continue;
        released.push_back(retired.camera);
        OruCameraControl* control = as_control(retired.camera);
        ICameraInterface* object = control->GetCameraInterface();
        const auto same = [object](const auto& kept) { return kept.first == object; };
        auto kept = std::find_if(keepers.begin(), keepers.end(), same);
        if (kept == keepers.end())
            kept = keepers.insert(keepers.end(), {object, keeper_of(object, retired.destroy_camera_interface)});
        all_gone = oru_camera_control_destroy(control, kept->second) && all_gone;
    }
    tables.retired_cameras.clear();
    return all_gone;
}

void OruCameraManager::ReleaseLibraries(bool all_gone)
{
    Manager_tables& tables = manager_tables();
    // Closed from inside a library's callback, this thread returns into that
    // library's code, and lib_unload may wait for this very thread: every
    // library then stays loaded. So they do while a camera left to its calls
    // in progress, or an event the close did not wait for, still runs in them.
    const bool keep_loaded = inside_interface_handler() || Event_gate::entered_on_this_thread() || !all_gone;
    if (keep_loaded)
        ORU_LOG(logger(), log_trace,
                "Closed from inside a camera-interface library's callback, or with calls in progress: libraries "
                "stay loaded");
    for (Interface_library& library : tables.libraries) {
        // A library that cannot be told to stop stays loaded, as it may still run.
        if (keep_loaded || library.lib_unload == nullptr) {
            library.library.abandon();
        } else {
            library.lib_unload();
        }
        library = Interface_library{};
    }
    if (keep_loaded)
        for (Interface_library& library : tables.retired_libraries) library.library.abandon();
    tables.retired_libraries.clear();
}

OruCamera* OruCameraManager::GetCamera(int index)
{
    ORU_LOG(logger(), log_trace, "Enter : camera_number:%d [0-%d]", index, max_cameras);
    if (!in_range(index)) return nullptr;
    OruCamera* camera = manager_tables().cameras[index];
    ORU_LOG(logger(), log_trace, "Exit - camera: 0x%08x", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(camera)));
    return camera;
}

const char* OruCameraManager::GetCameraInterfaceTypeStr(int index)
{
    if (!in_range(index)) return nullptr;
    const char* text = manager_tables().slots[index].interface_type;
    ORU_LOG(logger(), log_trace, "Camera Interface Type:%s", text);
    return text_or_null(text);
}

const char* OruCameraManager::GetCameraName(int index)
{
    if (!in_range(index)) return nullptr;
    const char* text = manager_tables().slots[index].name;
    ORU_LOG(logger(), log_trace, "Camera Name:%s", text);
    return text_or_null(text);
}

const char* OruCameraManager::GetCameraSerialNumStr(int index)
{
    ORU_LOG(logger(), log_trace, "GetCameraSerialNumStr(camera_number:%d)", index);
    if (!in_range(index)) return nullptr;
    const char* text = manager_tables().slots[index].serial_number;
    ORU_LOG(logger(), log_trace, "Camera Serial Number:%s", text);
    return text_or_null(text);
}

const char* OruCameraManager::GetCameraAddressStr(int index, int kind)
{
    if (!in_range(index) || kind < 0 || kind > 4) return nullptr;
    const Camera_slot& slot = manager_tables().slots[index];
    if (kind <= 2) {
        ORU_LOG(logger(), log_trace, "Camera Address:%s", slot.address[kind]);
        return text_or_null(slot.address[kind]);
    }
    if (kind == 4 || std::strstr(slot.interface_type, "USB") == nullptr) return nullptr;
    const Interface_library& usb = manager_tables().libraries[usb_library_position];
    if (usb.get_camera_port_type == nullptr) {
        ORU_LOG(logger(), log_error, "***ERROR***: icamera_libs[offset:%d] didnt have 'get_port_type'\n",
                usb_library_position);
        return nullptr;
    }
    ORU_LOG(logger(), log_trace, "_icamera_libs[%d].get_camera_port_type(cam_index:%d)", usb_library_position,
            slot.index_in_library);
    return usb.get_camera_port_type(slot.index_in_library);
}

void* OruCameraManager::GetStorage() { return m_Storage + sizeof m_Storage / 2; }

bool OruCameraManager::SetCameraConnectCallback(OruCameraConnectCallback callback, void* context)
{
    ORU_LOG(logger(), log_trace, "OruCameraManager::SetCameraConnectCallback() cb:0x%08x",
            static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(callback)));
    std::lock_guard guard(manager_event_gate().mutex());
    m_CameraConnectCallback = callback;
    m_CameraConnectContext = context;
    return true;
}

void OruCameraManager::ConnectionCallback(int event_id, int camera_index, int library_position)
{
    if (!manager_event_gate().enter()) return;
    if (OruCameraManager* manager = instance)
        manager->HandleCameraConnectionEvent(event_id, camera_index, library_position);
    manager_event_gate().leave();
}

}  // namespace oru
