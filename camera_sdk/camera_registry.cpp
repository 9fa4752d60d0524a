#include "camera_sdk/camera_registry.h"

#include <algorithm>
#include <map>

namespace camera_sdk {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<void*, std::shared_ptr<Camera_instance>> cameras;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

}  // namespace

void register_camera(std::shared_ptr<Camera_instance> camera)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    void* handle = camera.get();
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
    return camera;
}

std::vector<std::shared_ptr<Camera_instance>> unregister_all_cameras()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::shared_ptr<Camera_instance>> all;
    for (auto& [handle, camera] : r.cameras)
        all.push_back(std::move(camera));
    r.cameras.clear();
    return all;
}

bool is_device_open(std::string_view device_id)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return std::any_of(r.cameras.begin(), r.cameras.end(),
                       [&](const auto& entry) { return entry.second->device_id == device_id; });
}

}  // namespace camera_sdk
