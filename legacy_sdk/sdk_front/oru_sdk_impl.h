// The SDK object applications get from oru_create_sdk. It holds nothing of its
// own: every operation goes to the process-wide camera manager, which exists
// between a successful Open and Close.
#pragma once

#include "camera_manager/oru_camera_manager.h"
#include "oru_sdk.h"

namespace oru {

// Thread contract: the application creates, opens, closes and destroys the SDK
// from one thread; nothing here is locked.
class OruSDKImpl final : public OruSDK {
public:
    // The process's one SDK object, made on first use; null when it cannot be made.
    static OruSDKImpl* CreateOruSDK();
    // Closes and frees the SDK object. Any other pointer (such as one already
    // destroyed) is refused and left alone.
    static bool DestroyOruSDK(OruSDK* sdk);
    // Null outside Open and Close.
    static OruCameraManager* CameraManager();

    bool Open() override;
    bool Close() override;
    int GetNumberOfCameras() override;
    OruCamera* GetCamera(int camera_number) override;
    const char* GetCameraInterfaceTypeStr(int index) override;
    const char* GetCameraAddressStr(int index, int kind) override;
    // Indices 0 to 8 go to the manager; others answer null.
    const char* GetCameraName(int index) override;
    const char* GetCameraSerialNumStr(int index) override;

private:
    OruSDKImpl() = default;
    ~OruSDKImpl() override = default;
};

}  // namespace oru
