// Binds the module kernel as any library of the SDK does and prints its module
// interface, then plugs two simulated cameras onto the simulated USB bus, opens
// the device SDK and lists the device modules and cameras it found.
#include "kexon_unified_sdk_main.h"
#include "kx_module_interface.h"
#include "platform/dynamic_library.h"
#include "sim/camera_api/kx_sim_camera.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace {

template <class Function>
Function entry(void* library, const char* name)
{
    return reinterpret_cast<Function>(platform::find_symbol(library, name));
}

void print_interface(void* kernel)
{
    auto text = [&](const char* name) { return entry<kx_module_get_name_fn>(kernel, name)(); };
    std::printf("module %s, type %s, version %s\n", text("kx_module_get_name"), text("kx_module_get_type"),
                text("kx_module_get_version"));

    auto services = entry<kx_get_mod_functions_fn>(kernel, "kx_get_mod_functions")();
    auto prototype = entry<kx_get_function_text_fn>(kernel, "kx_get_function_prototype");
    auto description = entry<kx_get_function_text_fn>(kernel, "kx_get_function_description");
    std::printf("\n%u services:\n", services);
    for (unsigned i = 0; i < services; ++i) {
        std::string declaration = prototype(i);
        std::string name = declaration.substr(0, declaration.find(" ("));
        name = name.substr(name.find_last_of(" *") + 1);
        std::printf("  %-24s %s\n  %-24s %s\n", name.c_str(), declaration.c_str(), "", description(i));
    }

    auto attributes = entry<kx_get_num_mod_attributes_fn>(kernel, "kx_get_num_mod_attributes")();
    auto attribute_name = entry<kx_get_mod_attribute_text_fn>(kernel, "kx_get_mod_attribute_name");
    auto attribute_type = entry<kx_get_mod_attribute_text_fn>(kernel, "kx_get_mod_attribute_type");
    auto attribute_desc = entry<kx_get_mod_attribute_text_fn>(kernel, "kx_get_mod_attribute_desc");
    auto value = entry<kx_get_mod_attribute_value_fn>(kernel, "kx_get_mod_attribute_value");
    std::printf("\n%u attribute:\n", attributes);
    for (unsigned i = 0; i < attributes; ++i)
        std::printf("  \"%s\" (%s) = %" PRId64 "\n  %s\n", attribute_name(i), attribute_type(i),
                    value(attribute_name(i)), attribute_desc(i));
}

// Opens every camera of the camera module in a module device id list
// ("MODULE:id1,id2,..") and prints what it tells of itself.
void print_cameras(void* sdk, const std::string& module_device_ids)
{
    const std::string module = "KEXON_ORU_VN_CAMERA_DEVICE";
    std::size_t start = module_device_ids.find(module + ":");
    if (start == std::string::npos)
        return;
    std::string rest = module_device_ids.substr(start + module.size() + 1);
    rest = rest.substr(0, rest.find('.'));
    auto open = entry<kx_open_device_fn>(sdk, "kx_open_device");
    auto get = entry<kx_get_data_fn>(sdk, "kx_get_data");
    auto close = entry<kx_close_device_fn>(sdk, "kx_close_device");
    for (std::size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1)) {
        std::string id = rest.substr(0, comma);
        Device_handle* camera = nullptr;
        if (open(module.c_str(), id.c_str(), &camera) != KX_OK) {
            std::printf("  %s: cannot be opened\n", id.c_str());
            continue;
        }
        char model[256], width[256], height[256], speed[256];
        get(camera, "model", model, sizeof model);
        get(camera, "image_width", width, sizeof width);
        get(camera, "image_height", height, sizeof height);
        get(camera, "usb_speed", speed, sizeof speed);
        std::printf("  %s: model %s, %s x %s pixels, %s\n", id.c_str(), model, width, height, speed);
        close(camera);
    }
}

// Two simulated cameras on the simulated USB bus, as the SDK will find them.
std::vector<kx_sim_camera*> plug_simulated_cameras()
{
    struct Simulated {
        const char* id;
        const char* model;
        int width, height, bit_depth;
    };
    const Simulated simulated[] = {{"SIM0001", "VN-SIM-4M", 2048, 2048, 16}, {"SIM0002", "VN-SIM-1M", 1024, 1024, 12}};
    std::vector<kx_sim_camera*> cameras;
    for (const Simulated& s : simulated) {
        kx_sim_camera_config config;
        kx_sim_camera_default_config(&config);
        std::snprintf(config.id, sizeof config.id, "%s", s.id);
        std::snprintf(config.model, sizeof config.model, "%s", s.model);
        config.sensor_width = s.width;
        config.sensor_height = s.height;
        config.bit_depth = s.bit_depth;
        char reason[256] = {};
        kx_sim_camera* camera = kx_sim_camera_create(&config, reason, sizeof reason);
        if (!camera || !kx_sim_camera_plug(camera)) {
            std::fprintf(stderr, "cannot plug simulated camera %s: %s\n", s.id, reason);
            continue;
        }
        std::printf("plugged simulated camera %s\n", s.id);
        cameras.push_back(camera);
    }
    return cameras;
}

// Opens the device SDK installed beside this program, prints its device modules and device ids, and closes it.
int run_device_sdk()
{
    std::string file = platform::module_file_name("kexon_unified_sdk_main");
    void* sdk = platform::load_library(file.c_str());
    if (!sdk) {
        std::fprintf(stderr, "cannot load %s\n", file.c_str());
        return 1;
    }
    std::printf("\nloaded %s, version %s\n", file.c_str(), entry<kx_module_get_version_fn>(sdk, "kx_module_get_version")());
    int status = entry<kx_open_sdk_fn>(sdk, "kx_open_sdk")();
    std::printf("kx_open_sdk answered %d\n", status);
    char text[4096];
    if (entry<kx_get_device_module_ids_fn>(sdk, "kx_get_device_module_ids")(text, sizeof text) == KX_OK)
        std::printf("device modules: %s\n", *text ? text : "(none)");
    if (entry<kx_get_device_ids_fn>(sdk, "kx_get_device_ids")(text, sizeof text) == KX_OK) {
        std::printf("device ids: %s\n", *text ? text : "(none)");
        print_cameras(sdk, text);
    }
    std::printf("kx_close_sdk answered %d\n", entry<kx_close_sdk_fn>(sdk, "kx_close_sdk")());
    platform::free_library(sdk);
    return status == KX_OK ? 0 : 1;
}

}  // namespace

int main()
{
    std::string file = platform::module_file_name("kexon_unified_sdk_kernel");
    void* kernel = platform::load_library(file.c_str());
    if (!kernel) {
        std::fprintf(stderr, "cannot load %s\n", file.c_str());
        return 1;
    }
    std::printf("loaded %s\n", file.c_str());
    int status = entry<kx_module_initialize_fn>(kernel, "kx_module_initialize")();
    if (status == KX_OK) {
        print_interface(kernel);
        entry<kx_module_uninitialize_fn>(kernel, "kx_module_uninitialize")();
    } else {
        std::fprintf(stderr, "kx_module_initialize answered %d\n", status);
    }
    platform::free_library(kernel);
    if (status != KX_OK)
        return 1;
    std::printf("\n");
    std::vector<kx_sim_camera*> cameras = plug_simulated_cameras();
    status = run_device_sdk();
    for (kx_sim_camera* camera : cameras)
        kx_sim_camera_destroy(camera);
    return status;
}
