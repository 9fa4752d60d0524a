/*
 * Keeps the process's single SDK object, and the camera manager it forwards to, in two file-level
 * pointers. CreateOruSDK makes the object once and hands back the same one afterwards. Open
 * creates and opens the manager, Close closes and frees it, and DestroyOruSDK closes before
 * freeing. Every query answers null or zero while no manager exists. Outside callbacks, Open and
 * Close first wait for cameras that an earlier close from inside a callback left to other threads.
 */
#include "sdk_front/oru_sdk_impl.h"

#include <cstdint>
#include <new>

#include "camera_control/application_callbacks.h"
#include "sdk_front/sdk_log.h"

namespace oru {
namespace {

// Neither pointer is locked; the thread contract leaves create, open, close and destroy to one
// thread.
OruSDKImpl* sdk_instance = nullptr;
OruCameraManager* camera_manager = nullptr;

// GetCameraName and GetCameraSerialNumStr pass on indices up to one past the last slot.
bool named_index(int index) { return index >= 0 && index <= max_cameras; }

void destroy_camera_manager()
{
    OruCameraManager::Destroy(camera_manager);
    camera_manager = nullptr;
}

}  // namespace

OruSDKImpl* OruSDKImpl::CreateOruSDK()
{
    // A second call returns the existing object rather than a new one.
    if (sdk_instance != nullptr) return sdk_instance;
    sdk_instance = new (std::nothrow) OruSDKImpl();
    if (sdk_instance == nullptr) SDK_LOG(log_error, "new OruSDKImpl() failed");
    return sdk_instance;
}

bool OruSDKImpl::DestroyOruSDK(OruSDK* sdk)
{
    // Because sdk_instance is null after the first destroy, a second destroy with the same pointer
    // is refused here.
    if (sdk == nullptr || sdk != sdk_instance) {
        SDK_LOG(log_error, "***ERROR***: not the SDK object (already destroyed?)");
        return false;
    }
    // Closing first frees the manager even when the application never called Close.
    sdk_instance->Close();
    delete sdk_instance;
    sdk_instance = nullptr;
    return true;
}

OruCameraManager* OruSDKImpl::CameraManager() { return camera_manager; }

bool OruSDKImpl::Open()
{
    SDK_LOG(log_trace, "Calling OruSDKImpl::Open");
    // Open while already open succeeds without reopening.
    if (camera_manager != nullptr) return true;
    // A camera left to a call by a close from inside a callback still uses its
    // camera-interface object, which a library may hand out again.
    if (!Callback_scope::inside_callback()) OruCameraManager::AwaitLeftovers();
    camera_manager = OruCameraManager::Create();
    if (camera_manager == nullptr) {
        SDK_LOG(log_error, "OruCameraManager::Create() failed");
        return false;
    }
    if (camera_manager->Open()) return true;
    SDK_LOG(log_error, "OruCameraManager::Initialize() failed");
    // A failed Open frees the manager, so CameraManager stays null and the next Open starts again
    // from Create.
    destroy_camera_manager();
    return false;
}

bool OruSDKImpl::Close()
{
    SDK_LOG(log_trace, "Calling OruSDKImpl::Close");
    if (camera_manager != nullptr) {
        camera_manager->Close();
        destroy_camera_manager();
    }
    // Outside every callback: what an earlier close from inside one left to
    // other threads has ended too when this returns.
    if (!Callback_scope::inside_callback()) OruCameraManager::AwaitLeftovers();
    return true;
}

int OruSDKImpl::GetNumberOfCameras()
{
    SDK_LOG(log_trace, "Calling GetNumberOfCameras");
    return camera_manager != nullptr ? camera_manager->GetNumberOfCameras() : 0;
}

OruCamera* OruSDKImpl::GetCamera(int camera_number)
{
    SDK_LOG(log_trace, "OruSDK::GetCamera() - camera_number:%d\n", camera_number);
    OruCamera* camera = camera_manager != nullptr ? camera_manager->GetCamera(camera_number) : nullptr;
    SDK_LOG(log_trace, "returning camera:0x%08x", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(camera)));
    return camera;
}

const char* OruSDKImpl::GetCameraInterfaceTypeStr(int index)
{
    return camera_manager != nullptr ? camera_manager->GetCameraInterfaceTypeStr(index) : nullptr;
}

const char* OruSDKImpl::GetCameraAddressStr(int index, int kind)
{
    return camera_manager != nullptr ? camera_manager->GetCameraAddressStr(index, kind) : nullptr;
}

const char* OruSDKImpl::GetCameraName(int index)
{
    // An index equal to max_cameras still reaches the manager; a negative or larger index answers
    // null.
    return camera_manager != nullptr && named_index(index) ? camera_manager->GetCameraName(index) : nullptr;
}

const char* OruSDKImpl::GetCameraSerialNumStr(int index)
{
    return camera_manager != nullptr && named_index(index) ? camera_manager->GetCameraSerialNumStr(index) : nullptr;
}

}  // namespace oru
