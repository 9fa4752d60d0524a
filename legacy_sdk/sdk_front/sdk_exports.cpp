// The exports of oru_sdk that carry C names.
#include "camera_manager/oru_camera_manager.h"
#include "sdk_front/oru_sdk_impl.h"
#include "sdk_front/sdk_log.h"

using oru::log_error;
using oru::log_trace;
using oru::OruSDKImpl;

// Returns the same object on every call until it is destroyed.
OruSDK* oru_create_sdk()
{
    SDK_LOG(log_trace, "Creating Kexon SDK");
    OruSDK* sdk = OruSDKImpl::CreateOruSDK();
    if (sdk == nullptr) SDK_LOG(log_error, "OruSDKImpl::CreateOruSDK() failed");
    return sdk;
}

void oru_destroy_sdk(OruSDK* sdk)
{
    SDK_LOG(log_trace, "Destroying Kexon SDK");
    if (sdk != nullptr) OruSDKImpl::DestroyOruSDK(sdk);
    // The SDK logger is released even for a null or refused pointer; the next SDK_LOG line makes
    // it again.
    oru::release_class_logger(oru::sdk_logger_name);
}

bool oru_set_camera_connect_callback(OruCameraConnectCallback callback, void* context)
{
    oru::OruCameraManager* manager = OruSDKImpl::CameraManager();
    // Before Open or after Close no callback can be set, and false is returned.
    if (manager == nullptr) return false;
    SDK_LOG(log_trace, "oru_sdk.dll - calling _oru_camera_manager->SetCameraConnectCallback()");
    return manager->SetCameraConnectCallback(callback, context);
}

const char* get_version_str() { return oru::camera_manager_version_text(); }
