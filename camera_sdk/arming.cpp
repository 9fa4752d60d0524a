// Arming, disarming and the software trigger.
#include <chrono>
#include <cstring>
#include <string>

#include "camera_sdk/acquisition.h"
#include "camera_sdk/acquisition_run.h"
#include "camera_sdk/camera_access.h"
#include "camera_sdk/frame_layout.h"
#include "camera_sdk/log.h"
#include "camera_sdk/thread_error_block.h"

namespace camera_sdk {

namespace {

std::int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Geometry {
    int width = 0;
    int height = 0;
};

// What an arm reads of the camera: the image size of the next frames and
// the facts kept with it.
struct Image_facts {
    Geometry geometry;
    int bit_depth = 0;
    int sensor_type = 0;
    bool read_all = false;  // bit depth and sensor type were read too
};

// The device module cuts frames by the camera's image size: overrides that
// differ would describe every frame by another size than it has. 1003 then.
int check_overrides(void* handle, const Geometry& overrides)
{
    int width = 0, height = 0;
    if (int status = kx_camera_get_image_width(handle, &width))
        return status;
    if (int status = kx_camera_get_image_height(handle, &height))
        return status;
    if (width == overrides.width && height == overrides.height)
        return 0;
    KX_ERROR("arm: image size overrides %d x %d differ from the camera's %d x %d", overrides.width,
             overrides.height, width, height);
    return invalid_parameter();
}

// The image size of the next frames: the camera's, or the overrides (which the
// device module learns through "dev_bytes_per_frame").
int read_image_facts(Camera_instance& camera, void* handle, const Geometry& overrides, Image_facts& facts)
{
    if (overrides.width == 0 || overrides.height == 0) {
        Geometry& geometry = facts.geometry;
        if (int status = kx_camera_get_image_width(handle, &geometry.width))
            return status;
        if (int status = kx_camera_get_image_height(handle, &geometry.height))
            return status;
        if (int status = kx_camera_get_bit_depth(handle, &facts.bit_depth))
            return status;
        if (int status = kx_camera_get_camera_sensor_type(handle, &facts.sensor_type))
            return status;
        facts.read_all = true;
        return 0;
    }
    facts.geometry = overrides;
    if (int status = check_overrides(handle, overrides))
        return status;
    std::uint64_t frame_bytes = slot_size(overrides.width, overrides.height) - metadata_room;
    if (frame_bytes > static_cast<std::uint64_t>(INT32_MAX))
        return invalid_parameter();
    auto bytes = static_cast<std::int32_t>(frame_bytes);
    int status = send_set_command_internal(camera.target(), "dev_bytes_per_frame", &bytes, sizeof bytes);
    if (status)
        KX_ERROR("Calling dev_bytes_per_frame failed with error %d", status);
    return status;
}

void keep_image_facts(Camera_instance& camera, const Image_facts& facts)
{
    std::lock_guard lock(camera.control);
    camera.image_width = facts.geometry.width;
    camera.image_height = facts.geometry.height;
    if (facts.read_all) {
        camera.bit_depth = facts.bit_depth;
        camera.sensor_type = facts.sensor_type;
    }
}

// The device module cuts its slots by the image size the buffer was sized by:
// it reads the camera's settings again just before arming the camera, and
// refuses the arm when they cannot be read or the size is another.
int announce_image_size(Camera_instance& camera, const Geometry& geometry)
{
    std::int32_t width_height[2] = {geometry.width, geometry.height};
    return send_set_command_internal(camera.target(), "dev_image_size", width_height, sizeof width_height);
}

// Makes the camera's buffer `size` bytes; a buffer the device module may still
// write into is kept until an arm has moved it to the new one.
void provide_buffer(Camera_instance& camera, std::int32_t size)
{
    std::lock_guard lock(camera.control);
    if (camera.buffer && camera.buffer_size == size)
        return;
    if (camera.buffer)
        camera.retired_buffers.push_back(std::move(camera.buffer));
    camera.buffer = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(size));
    camera.buffer_size = size;
}

// Marks the camera arming from begin() to the end of its life; false from
// begin() when the camera is closing (1003 then), or armed, arming or being
// disarmed already (1004).
class Arming {
public:
    explicit Arming(Camera_instance& camera) : camera_(camera) {}
    ~Arming()
    {
        if (!began_)
            return;
        std::lock_guard lock(camera_.control);
        camera_.arming = false;
    }
    Arming(const Arming&) = delete;
    Arming& operator=(const Arming&) = delete;

    int begin(Geometry& overrides)
    {
        std::lock_guard lock(camera_.control);
        if (camera_.closing)
            return invalid_parameter();  // as any call that meets the close
        if (camera_.armed || camera_.arming || camera_.disarming)
            return invalid_operation();
        camera_.arming = began_ = true;
        camera_.disarmed_while_arming = false;
        overrides = {camera_.width_override, camera_.height_override};
        return 0;
    }

private:
    Camera_instance& camera_;
    bool began_ = false;
};

// Tells the camera "stop" without the camera's control, and keeps whether it
// answered: a camera that did not may still run.
int tell_stop(Camera_instance& camera, char* reply, int reply_size)
{
    // The answer is kept before the next exchange may begin, so that stops on
    // two threads leave the answer of the one the camera heard last.
    std::lock_guard exchanging(camera.exchange);
    int status = send_set_command_internal({camera.device, nullptr}, "stop", reply, reply_size);
    std::lock_guard lock(camera.control);
    camera.may_run = status != 0;
    return status;
}

// A run starts on a camera known to be stopped: one whose last "stop" went
// unanswered is told again, and the arm fails when it does not answer either.
// A camera that dropped that reply answers the new "stop", but the device
// module takes its answer for the reply still owed: "stop" is told once more
// then, after the module has let the camera's late replies pass.
int make_sure_stopped(Camera_instance& camera)
{
    {
        std::lock_guard lock(camera.control);
        if (!camera.may_run)
            return 0;
    }
    char* reply = thread_error_block().response_buffer;
    int status = tell_stop(camera, reply, response_buffer_size);
    if (status == KX_ERROR_COMMUNICATION)
        status = tell_stop(camera, reply, response_buffer_size);
    return status;
}

// An arm that does not start leaves no run. The device module may have armed
// its slots and the camera: the camera is told to stop and the slots are
// retired before any of their frames can be taken (polls take none while the
// arm is under way, and no acquisition thread was started).
void leave_no_run(Camera_instance& camera)
{
    std::string error = thread_error_block().last_error_text;
    char reply[128] = {};
    tell_stop(camera, reply, sizeof reply);
    if (auto set = main_api().kx_set_data)
        set(camera.device, "retire", nullptr, 0);
    set_last_error(error.c_str());
}

// The device module's answer to "arm", taken under the camera's control: a
// disarm or close that came meanwhile leaves the camera disarmed, and no run.
int finish_arm(Camera_instance& camera, int status)
{
    bool closing, met;
    {
        std::lock_guard lock(camera.control);
        closing = camera.closing;
        met = closing || camera.disarmed_while_arming;
        if (status == 0 && !met) {
            camera.retired_buffers.clear();
            camera.stop = false;
            if (camera.callback) {
                camera.run = std::make_shared<Acquisition_run>(camera.callback, camera.callback_context);
                camera.run->start(camera.shared_from_this(), camera.run);
                double waited = (now_ns() - thread_error_block().arm_start_time_ns) / 1e9;
                KX_TRACE("Arm to wait =  %f seconds", waited);
            }
            camera.armed = true;
            return 0;
        }
    }
    if (status)
        KX_ERROR("Calling camera arm command failed with error %d", status);
    leave_no_run(camera);
    if (closing)
        return invalid_parameter();
    return met ? invalid_operation() : status;
}

int arm(Camera_instance& camera, void* handle, int frames)
{
    Arming arming(camera);
    Geometry overrides;
    if (int status = arming.begin(overrides))
        return status;
    // From here on polls take no frame: the module hands the slots out anew.
    std::unique_lock no_reads(camera.frames);
    if (int status = make_sure_stopped(camera))
        return status;
    Image_facts facts;
    if (int status = read_image_facts(camera, handle, overrides, facts))
        return status;
    keep_image_facts(camera, facts);
    const Geometry& geometry = facts.geometry;
    auto size = acquisition_buffer_size(geometry.width, geometry.height, frames);
    if (!size) {
        KX_ERROR("arm: %d frames of %d x %d pixels do not fit one buffer", frames, geometry.width, geometry.height);
        return invalid_parameter();
    }
    char metadata_on[256] = "on";
    if (int status = send_set_command_internal(camera.target(), "image_metadata", metadata_on, sizeof metadata_on))
        return status;
    if (int status = announce_image_size(camera, geometry))
        return status;
    KX_TRACE("arm: image_width %d = ", geometry.width);
    KX_TRACE("arm: image_height %d = ", geometry.height);

    provide_buffer(camera, *size);
    camera.frame_room = frame_room(geometry.width, geometry.height);
    // The camera's reply to "arm" lands at the buffer's start: clear what is searched.
    std::memset(camera.buffer.get(), 0, arm_reply_room);
    KX_TRACE("Call sdk 'arm' memory buffer pointer = %llx", log_address(camera.buffer.get()));
    KX_TRACE("Call sdk 'arm' size = %d", camera.buffer_size);
    // The device module waits there for the stopped run's stream to end: no
    // lock of the camera is held, so its other calls go on meanwhile.
    int status = send_set_command_internal({camera.device, nullptr}, "arm", camera.buffer.get(), camera.buffer_size);
    thread_error_block().arm_start_time_ns = now_ns();
    return finish_arm(camera, status);
}

}  // namespace

int stop_acquisition(Camera_instance& camera, std::shared_ptr<Acquisition_run>& run)
{
    bool running;
    {
        std::lock_guard lock(camera.control);
        if (camera.arming)
            camera.disarmed_while_arming = true;
        ++camera.disarming;
        run = std::move(camera.run);
        running = !camera.stop.exchange(true);
    }
    if (running)
        KX_TRACE("Before 'stop' camera handle = %llx", log_address(camera.device));
    if (run)
        run->request_stop();
    int status = tell_stop(camera, thread_error_block().response_buffer, response_buffer_size);
    std::lock_guard lock(camera.control);
    // The device module takes no frame any more, whatever the camera answered.
    camera.armed = false;
    return status;
}

void end_disarm(Camera_instance& camera, const std::shared_ptr<Acquisition_run>& run)
{
    if (run)
        run->finish();
    std::lock_guard lock(camera.control);
    --camera.disarming;
}

int disarm_camera(Camera_instance& camera)
{
    std::shared_ptr<Acquisition_run> run;
    int status = stop_acquisition(camera, run);
    end_disarm(camera, run);
    return status;
}

}  // namespace camera_sdk

using namespace camera_sdk;

KX_CAMERA_API int kx_camera_arm(void* camera, int number_of_frames)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (number_of_frames < 1)
            return invalid_parameter();
        reset_thread_error_block();
        KX_TRACE("Enter arm camera");
        return arm(instance, camera, number_of_frames);
    });
}

KX_CAMERA_API int kx_camera_disarm(void* camera)
{
    std::shared_ptr<Acquisition_run> run;
    std::shared_ptr<Camera_instance> disarmed;
    int status = with_camera(camera, [&](Camera_instance& instance) {
        disarmed = instance.shared_from_this();
        return stop_acquisition(instance, run);
    });
    if (disarmed)
        end_disarm(*disarmed, run);
    return status;
}

KX_CAMERA_API int kx_camera_issue_software_trigger(void* camera)
{
    return with_camera(camera, [](Camera_instance& instance) {
        KX_TRACE("Enter start camera");
        int status = send_set_command_internal(instance.target(), "start", thread_error_block().response_buffer,
                                               response_buffer_size);
        KX_TRACE("Leave start camera");
        return status;
    });
}
