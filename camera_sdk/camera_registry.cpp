/*
 * Keeps open cameras under one mutex in two containers: handle records that are only appended, and
 * a map from handle to camera. An open first takes a fresh record from new_camera_handle, then
 * registers the camera under that address. Unregistering removes the map entry and nulls the
 * record's device but keeps the record.
 */
#include "camera_sdk/camera_registry.h"

#include <algorithm>
#include <deque>
#include <map>

namespace camera_sdk {

namespace {

// What a camera handle points at.
struct Camera_handle {
    // Set to null when the camera is unregistered; the record itself stays.
    Device_handle* device;
};

struct Registry {
    std::mutex mutex;  // guards both
    // A deque keeps the addresses of earlier elements when emplace_back adds one, so every handle
    // given out stays a valid address.
    std::deque<Camera_handle> handles;  // every handle given out; it only grows
    std::map<void*, std::shared_ptr<Camera_instance>> cameras;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

}  // namespace

void* new_camera_handle(Device_handle* device)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return &r.handles.emplace_back(Camera_handle{device});
}

void register_camera(std::shared_ptr<Camera_instance> camera)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    void* handle = camera->handle;
    // Each handle is a fresh record, so its key is never already present when emplace is called.
    r.cameras.emplace(handle, std::move(camera));
}

std::shared_ptr<Camera_instance> find_camera(void* handle)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.cameras.find(handle);
    return found == r.cameras.end() ? nullptr : found->second;
}

std::shared_ptr<Camera_instance> unregister_camera(void* handle)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.cameras.find(handle);
    if (found == r.cameras.end())
        return nullptr;
    auto camera = std::move(found->second);
    r.cameras.erase(found);
    // Map keys are record addresses, so the cast reaches the record behind the handle.
    static_cast<Camera_handle*>(handle)->device = nullptr;
    return camera;
}

std::vector<std::shared_ptr<Camera_instance>> unregister_all_cameras()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::shared_ptr<Camera_instance>> all;
    for (auto& [handle, camera] : r.cameras) {
        static_cast<Camera_handle*>(handle)->device = nullptr;
        all.push_back(std::move(camera));
    }
    r.cameras.clear();
    return all;
}

bool is_device_open(std::string_view device_id)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Linear scan over the open cameras, comparing device ids exactly.
    return std::any_of(r.cameras.begin(), r.cameras.end(),
                       [&](const auto& entry) { return entry.second->device_id == device_id; });
}

}  // namespace camera_sdk
