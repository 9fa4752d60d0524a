// Finds legacy cameras: loads the camera-interface libraries, wraps every
// camera they report in a camera control, keeps up to 8 cameras in
// process-wide tables and relays the libraries' connection events to the
// application.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "camera_manager/timed_lock.h"
#include "oru_sdk.h"

namespace oru {

constexpr int max_cameras = 8;

// Thread contract: the application opens, counts, closes and destroys from one
// thread; the getters may run on any thread. Connection events arrive on the
// libraries' threads; counting and event handling take the manager's lock, and
// after Close no event reaches the application, except one already under way
// when Close is made inside a callback: such a Close waits for no other
// thread, and the manager goes when the last such event has ended. A Close
// made inside a camera-interface library's callback, or one that left a
// camera or an event to itself, leaves the libraries loaded.
class OruCameraManager {
public:
    static OruCameraManager* Create();
    static bool Destroy(OruCameraManager* manager);
    // Returns once what a Close made inside a callback left to the calls and
    // events under way on other threads has ended: the cameras released and
    // the manager deleted.
    static void AwaitLeftovers();
    // Handed to the libraries; context is the library's position in the list.
    static void ConnectionCallback(int event_id, int camera_index, int library_position);

    virtual bool Open();
    virtual bool Close();
    virtual int GetNumberOfCameras();
    virtual OruCamera* GetCamera(int index);
    virtual const char* GetCameraInterfaceTypeStr(int index);
    // Kinds 0-2: the library's address texts; 3: the USB port type.
    virtual const char* GetCameraAddressStr(int index, int kind);
    virtual const char* GetCameraName(int index);
    virtual const char* GetCameraSerialNumStr(int index);
    virtual void* GetStorage();
    virtual bool SetCameraConnectCallback(OruCameraConnectCallback callback, void* context);
    virtual ~OruCameraManager() = default;

    void HandleCameraConnectionEvent(int event_id, int camera_index, int library_position);

private:
    OruCameraManager() = default;

    bool Lock();
    void Unlock();
    void CountLibrary(int position);
    void AddCamera(int position, int camera_index);
    void ConnectCamera(int slot, int camera_index, int library_position);
    // False when a camera was left to its calls in progress (see OruCameraControl::Destroy).
    bool ReleaseCameras();
    // all_gone: no camera was left to its calls and no event to itself.
    void ReleaseLibraries(bool all_gone);

    static constexpr std::chrono::milliseconds lock_timeout{5000};
    Timed_lock m_Lock;
    std::atomic<bool> m_LockUsable{true};  // read by connection events on the libraries' threads
    unsigned char m_Storage[512]{};
    OruCameraConnectCallback m_CameraConnectCallback = nullptr;
    void* m_CameraConnectContext = nullptr;
};

// The version text of get_version_str: the library's own line, then each
// camera-interface library's version text on a line of its own.
const char* camera_manager_version_text();

}  // namespace oru
