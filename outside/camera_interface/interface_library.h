// One camera-interface library: the cameras it sees (camera index -> the
// simulator's port, kept in the order the library met them), the objects it
// made (one per camera when it keeps its objects: it then answers a repeated
// create with the object it already made), and the connection events it relays to the camera manager and to the
// objects of the camera concerned (8 disconnect and 9 reconnect). Events come
// on the simulator's event thread, which the library listens to from the
// first object or connection callback until lib_unload.
// Thread-safe.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "oru_camera_interface.h"
#include "outside/camera_interface/sim_camera_interface.h"

namespace camera_interface {

class Interface_library {
public:
    Interface_library(int interface_type, bool keeps_objects)
        : interface_type_(interface_type), keeps_objects_(keeps_objects) {}
    // Unloaded without lib_unload: the events end here (objects left over are destroyed).
    ~Interface_library() { unload(); }
    Interface_library(const Interface_library&) = delete;
    Interface_library& operator=(const Interface_library&) = delete;

    // Looks for cameras again: the count to report (a count a test forced, such as -1, is passed on).
    int count_cameras();
    // Null when the index names no camera.
    ICameraInterface* create(int index);
    // The object of that port, when the library keeps it (with mutex_ held).
    ICameraInterface* kept_object(int port);
    // Ignores objects this library did not make; one that keeps its objects
    // ends the process on a second destroy of an object, as a real one would crash.
    void destroy(ICameraInterface* camera);
    // A text of the camera (kx_sim_legacy_link.h's KX_SIM_LEGACY_TEXT_*); nullopt when the index names none.
    std::optional<std::string> text(int index, int which);
    // The objects made and not yet destroyed.
    int live_objects();
    void set_connection_callback(OruConnectionCallback callback, int context);
    // Ends the connection events; called before the library is unloaded. Ends
    // the process when called from inside one of the library's own callbacks.
    void unload();

private:
    static void heard(int event, int port, void* library);
    void relay(int event, int port);
    std::optional<int> port_of(int index);
    void listen();  // with mutex_ held

    const int interface_type_;
    const bool keeps_objects_;
    std::mutex mutex_;  // guards everything below; never held while a handler runs
    std::vector<int> ports_;  // by camera index
    std::map<ICameraInterface*, std::unique_ptr<Sim_camera_interface>> objects_;
    OruConnectionCallback callback_ = nullptr;
    int callback_context_ = 0;
    int listener_ = 0;
};

}  // namespace camera_interface
