// Discovery by serial number, camera open and close.
#include <algorithm>
#include <cstring>

#include "camera_sdk/acquisition.h"
#include "camera_sdk/acquisition_run.h"
#include "camera_sdk/camera_access.h"
#include "camera_sdk/error_texts.h"
#include "camera_sdk/log.h"
#include "camera_sdk/serial_numbers.h"
#include "camera_sdk/thread_error_block.h"

namespace camera_sdk {

namespace {

// Size of the device id list buffer that kx_get_device_ids fills.
constexpr int device_ids_size = 1024;

// The serial number of each listed device, reading it from every device that is
// not open already.
int read_serial_numbers(const std::vector<std::string>& device_ids, std::string& joined)
{
    // A remembered serial number is reused only for a device that is open already. Any other
    // device is read afresh and its serial number remembered. The first failure ends the scan with
    // its status.
    for (const auto& device_id : device_ids) {
        std::string serial_number;
        auto known = known_serial_number(device_id);
        if (known && is_device_open(device_id)) {
            serial_number = *known;
        } else {
            int status = read_serial_number_and_usb_speed(device_id, serial_number, nullptr);
            if (status) {
                KX_ERROR("open_camera_and_get_serial_number_and_usb_speed failed with error %d", status);
                return status;
            }
            remember_serial_number(device_id, serial_number);
        }
        // Space-separated, for example "A1 B2".
        if (!joined.empty())
            joined += ' ';
        joined += serial_number;
    }
    return 0;
}

// The "discover" reply's words and the feature flags they name.
int get_commands_list(Camera_instance& camera)
{
    // The list is cleared before the exchange, but the flags are reset only after a successful
    // reply, so a failed discover leaves the old flags with an empty list.
    camera.commands.clear();
    std::string_view reply;
    if (int status = get_reply(camera, "discover", reply))
        return status;
    camera.features = {};
    for (auto word : split_words(reply)) {
        camera.commands.emplace_back(word);
        auto& flags = camera.features;
        // Exact word matches only; |= makes a repeated word harmless.
        flags.color |= word == "color";
        flags.eep |= word == "eep";
        flags.fps |= word == "fps";
        flags.gain |= word == "gain";
        flags.blklvl |= word == "blklvl";
        flags.polar_phase |= word == "polar_phase";
    }
    return 0;
}

// Refuses arms from now on and disarms when armed or arming: the stop ends
// the polls waiting for frames, whatever their time-out, and none waits
// again. An arm under way may wait in the device module for the stopped
// run's stream: the module ends that wait at once.
void stop_for_close(Camera_instance& camera, std::shared_ptr<Acquisition_run>& run)
{
    bool armed, arming;
    {
        std::lock_guard lock(camera.control);
        // Set under control before any stop is sent, so no arm that begins afterwards starts
        // waiting again.
        camera.closing = true;
        arming = camera.arming;
        // Counts as armed when an arm is under way or the stop flag is clear, not only when armed
        // is set.
        armed = camera.armed || arming || !camera.stop;
    }
    // Called with control released, since control is never held across a command exchange.
    if (armed)
        stop_acquisition(camera, run);
    // Called directly on the device, not through exchange, so the camera's exchange mutex is not
    // taken. It is sent only when an arm was under way.
    auto closing = main_api().kx_set_data;
    if (arming && closing)
        closing(camera.device, "closing", nullptr, 0);
}

}  // namespace

// The order matters: the gate closes so new calls are refused, running acquisition stops,
// in-flight calls drain, then the device closes. The run is handed back for the caller to finish.
int close_camera(Camera_instance& camera, std::shared_ptr<Acquisition_run>& run)
{
    KX_TRACE("Close camera handle %llx", log_address(camera.handle));
    camera.calls.close();
    stop_for_close(camera, run);
    camera.calls.wait_for_calls();
    int status = close_device(camera.device);
    if (status) {
        KX_ERROR("Closing camera handle %llx failed with error %d", log_address(camera.handle), status);
        // Records the last-error text; the status is still answered.
        fail(status);
    }
    return status;
}

// For callers with no run to carry out: it finishes the run itself before returning.
int close_camera(Camera_instance& camera)
{
    std::shared_ptr<Acquisition_run> run;
    int status = close_camera(camera, run);
    if (run)
        run->finish();
    return status;
}

namespace {

int discover(char* serial_numbers, int size)
{
    // A buffer needs room for at least the NUL.
    if (!serial_numbers || size < 1)
        return invalid_parameter();
    KX_TRACE("Enter kx_camera_discover_available_cameras");
    // Zero-filled, so bounded_text finds an end even if the module writes nothing.
    char device_ids[device_ids_size] = {};
    auto get_ids = main_api().kx_get_device_ids;
    // A missing entry point answers 1.
    int status = get_ids ? get_ids(device_ids, device_ids_size) : KX_ERROR_MEMORY_DEALLOCATE;
    if (status) {
        KX_ERROR("Querying for device ids failed with error %d", status);
        return fail(status);
    }
    auto list = bounded_text(device_ids, device_ids_size);
    std::string list_text(list);
    KX_TRACE("get_device_ids returns %s", list_text.c_str());
    // Keeps only the ids that belong to camera_module_name.
    auto ids = extract_device_ids(list, camera_module_name);
    KX_TRACE("extracted_device_ids size: %d", static_cast<int>(ids.size()));
    std::string joined;
    if ((status = read_serial_numbers(ids, joined)))
        return status;
    KX_TRACE("kx_camera_discover_available_cameras returns %s", joined.c_str());
    // "A1 B2" is 5 bytes plus the NUL, so it needs size 6 or more; with size 5 the answer is
    // insufficient buffer and the output stays untouched.
    if (joined.size() + 1 > static_cast<std::size_t>(size))
        return fail(KX_CAMERA_INSUFFICIENT_BUFFER);
    std::memcpy(serial_numbers, joined.c_str(), joined.size() + 1);
    KX_TRACE("serial numbers output char array: %s", serial_numbers);
    return 0;
}

// Closes what an open that fails after its device opened leaves: the device,
// or the camera once registered (unless a close took it meanwhile), so that
// the camera can be opened again.
class Open_attempt {
public:
    // Before registration, a failed open closes the raw device. After registration, it closes the
    // camera only if unregister_camera still finds it, so a close that won the race is not
    // repeated.
    explicit Open_attempt(Device_handle* device) : device_(device) {}
    ~Open_attempt()
    {
        if (succeeded_)
            return;
        if (!camera_) {
            close_device(device_);
            return;
        }
        if (auto registered = unregister_camera(camera_->handle))
            close_camera(*registered);
    }
    Open_attempt(const Open_attempt&) = delete;
    Open_attempt& operator=(const Open_attempt&) = delete;

    void registered(std::shared_ptr<Camera_instance> camera) { camera_ = std::move(camera); }
    void succeeded() { succeeded_ = true; }

private:
    Device_handle* device_;
    std::shared_ptr<Camera_instance> camera_;
    bool succeeded_ = false;
};

int open_camera(const char* serial_number, void** camera)
{
    if (!serial_number || !camera)
        return invalid_parameter();
    KX_TRACE("Open camera with serial number %s", serial_number);
    // Clears any error left from this thread's earlier calls before the open.
    reset_thread_error_block();
    auto device_id = device_with_serial_number(serial_number);
    if (!device_id)
        return unsupported();
    auto open = main_api().kx_open_device;
    Device_handle* device = nullptr;
    int status = KX_ERROR_MEMORY_DEALLOCATE;
    {
        // The hold covers only the open call and ends before the status is checked.
        auto hold = hold_device(*device_id);
        if (open)
            status = open(camera_module_name, device_id->c_str(), &device);
    }
    if (status) {
        KX_ERROR("Calling open_device command failed with error %d", status);
        return fail(status);
    }
    // Created only once the device opened, so a failed open has nothing to close.
    Open_attempt attempt(device);
    auto instance = std::make_shared<Camera_instance>(new_camera_handle(device), device, *device_id);
    KX_TRACE("Open camera handle %llx", log_address(device));
    {
        // This gate call lives in the inner scope, so on an early return it ends before attempt's
        // destructor runs close_camera, whose wait_for_calls would otherwise wait on this call.
        platform::Gate_call opening(instance->calls);  // a close from another thread waits for the open to end
        // Registered before setup, so a close from another thread can already find the camera and
        // unregister it.
        register_camera(instance);
        attempt.registered(instance);
        disarm_camera(*instance);
        if ((status = get_commands_list(*instance))) {
            KX_ERROR("get_commands_list command failed with error %d", status);
            return status;
        }
    }
    // *camera is written only after every step succeeded.
    attempt.succeeded();
    *camera = instance->handle;
    return 0;
}

}  // namespace

}  // namespace camera_sdk

using namespace camera_sdk;

KX_CAMERA_API int kx_camera_discover_available_cameras(char* serial_numbers, int size)
{
    // While the SDK is closing, both discovery and open answer 1.
    return in_sdk(KX_ERROR_MEMORY_DEALLOCATE, [&] { return discover(serial_numbers, size); });
}

KX_CAMERA_API int kx_camera_open_camera(const char* serial_number, void** camera)
{
    return in_sdk(KX_ERROR_MEMORY_DEALLOCATE, [&] { return open_camera(serial_number, camera); });
}

KX_CAMERA_API int kx_camera_close_camera(void* camera)
{
    // Declared outside in_sdk, so the run finishes only after the Sdk_call has ended.
    std::shared_ptr<Acquisition_run> run;
    int status = in_sdk(KX_CAMERA_INVALID_PARAMETER, [&] {
        // Unregistering first makes later calls with this handle answer 1003. Of two concurrent
        // closes, only one gets the camera.
        auto instance = unregister_camera(camera);
        if (!instance)
            return invalid_parameter();
        reset_thread_error_block();
        return close_camera(*instance, run);
    });
    if (run)
        run->finish();
    return status;
}

