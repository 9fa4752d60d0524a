// The entry points of one camera-interface library. This source is built
// three times: ORU_INTERFACE_TYPE (3, 4 or 5) and ORU_LIBRARY_NAME say which.
// Built with ORU_REQUIRED_ENTRY_POINTS_ONLY it exports only the three entry
// points a library must have, as some libraries do; built with
// ORU_KEEPS_OBJECTS it keeps one object per camera and answers every create
// of that camera with it, as some libraries do.
#include <optional>
#include <string>

#include "kx_export.h"
#include "oru_camera_interface.h"
#include "outside/camera_interface/interface_library.h"
#include "platform/dynamic_library.h"

namespace {

camera_interface::Interface_library& library() {
#ifdef ORU_KEEPS_OBJECTS
    static camera_interface::Interface_library instance(ORU_INTERFACE_TYPE, true);
#else
    static camera_interface::Interface_library instance(ORU_INTERFACE_TYPE, false);
#endif
    return instance;
}

}  // namespace

KX_EXPORT int get_num_cameras() { return library().count_cameras(); }

KX_EXPORT ICameraInterface* create_camera_interface(int camera_index, char*) { return library().create(camera_index); }

KX_EXPORT void destroy_camera_interface(ICameraInterface* camera) { library().destroy(camera); }

// For tests, no entry point of a real library: the objects still to destroy.
KX_EXPORT int kx_sim_interface_live_objects() { return library().live_objects(); }

#ifndef ORU_REQUIRED_ENTRY_POINTS_ONLY

namespace {

// Texts stay valid on the calling thread until that entry point is called again there.
template <int entry_point>
const char* held(std::optional<std::string> text) {
    thread_local std::string kept;
    if (!text) return nullptr;
    kept = std::move(*text);
    return kept.c_str();
}

}  // namespace

KX_EXPORT const char* get_camera_interface_type_str() {
    switch (ORU_INTERFACE_TYPE) {
    case CAMERA_TYPE_ORU_FRAMEGRABBER:
        return "Camera Link";
    case CAMERA_TYPE_ORU_ETHERNET:
        return "GigE";
    default:
        return "USB";
    }
}

KX_EXPORT const char* get_camera_address_str(int camera_index, int kind) {
    if (kind < 0 || kind > 2) return nullptr;
    return held<0>(library().text(camera_index, KX_SIM_LEGACY_TEXT_ADDRESS + kind));
}

KX_EXPORT const char* get_camera_name(int camera_index) {
    return held<1>(library().text(camera_index, KX_SIM_LEGACY_TEXT_NAME));
}

KX_EXPORT const char* get_camera_serial_num_str(int camera_index) {
    return held<2>(library().text(camera_index, KX_SIM_LEGACY_TEXT_SERIAL));
}

KX_EXPORT const char* get_camera_port_type(int camera_index) {
    return held<3>(library().text(camera_index, KX_SIM_LEGACY_TEXT_PORT_TYPE));
}

KX_EXPORT void lib_unload() { library().unload(); }

KX_EXPORT void set_camera_connection_event_callback(OruConnectionCallback callback, int context) {
    library().set_connection_callback(callback, context);
}

KX_EXPORT const char* get_version_str() {
    static const std::string version = platform::module_file_name(ORU_LIBRARY_NAME) + "         - 2.4.0.0";
    return version.c_str();
}

#endif
