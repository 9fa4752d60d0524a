// How an application uses the camera API: open the SDK, find a camera by
// serial number (plugging simulated cameras when none is attached), print what
// it tells of itself, receive frames by callback and then by polling, notice
// the camera leaving, disarm and close.
#include "kx_camera_sdk.h"
#include "sim/camera_api/kx_sim_camera.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Prints a status that is not 0 with the calling thread's error text; true for 0.
bool ok(int status, const char* what)
{
    if (status != 0)
        std::printf("  %s: status %d, %s\n", what, status, kx_camera_get_last_error());
    return status == 0;
}

// Frames counted on the camera's acquisition thread.
struct Frame_counter {
    std::atomic<long> received{0};
    std::atomic<long> dropped{0};
    std::atomic<int> last_count{0};

    void count(int frame_count)
    {
        int previous = last_count.exchange(frame_count);
        if (previous != 0 && frame_count > previous + 1)
            dropped += frame_count - previous - 1;
        ++received;
    }
};

void on_frame(void*, unsigned short*, int frame_count, unsigned char*, int, void* context)
{
    static_cast<Frame_counter*>(context)->count(frame_count);
}

// The departure of a camera, reported on the SDK's hot-plug thread.
struct Departure {
    std::mutex mutex;
    std::condition_variable changed;
    std::string serial_number;
};

void on_disconnect(const char* serial_number, void* context)
{
    auto* departure = static_cast<Departure*>(context);
    std::lock_guard lock(departure->mutex);
    departure->serial_number = serial_number;
    departure->changed.notify_all();
}

void on_connect(const char* serial_number, int usb_port_type, void*)
{
    std::printf("  camera %s arrived (USB port type %d)\n", serial_number, usb_port_type);
}

struct Simulated_camera {
    std::string serial_number;
    kx_sim_camera* camera;
};

std::vector<Simulated_camera> plug_simulated_cameras()
{
    struct Simulated {
        const char* id;
        const char* serial_number;
        int width, height, bit_depth;
        bool packed;
        unsigned features;
        const char* color;
    };
    const Simulated simulated[] = {
        {"SIM0001", "SN-DEMO-1", 1440, 1080, 12, true, KX_SIM_FEATURE_GAIN | KX_SIM_FEATURE_BLKLVL | KX_SIM_FEATURE_EEP,
         "none"},
        {"SIM0002", "SN-DEMO-2", 2048, 2048, 16, false, KX_SIM_FEATURE_COLOR | KX_SIM_FEATURE_FPS, "bayer"},
    };
    std::vector<Simulated_camera> cameras;
    for (const Simulated& s : simulated) {
        kx_sim_camera_config config;
        kx_sim_camera_default_config(&config);
        std::snprintf(config.id, sizeof config.id, "%s", s.id);
        std::snprintf(config.serial_number, sizeof config.serial_number, "%s", s.serial_number);
        config.sensor_width = s.width;
        config.sensor_height = s.height;
        config.bit_depth = s.bit_depth;
        config.packed_12bit = s.packed;
        config.features = s.features;
        std::snprintf(config.color, sizeof config.color, "%s", s.color);
        std::snprintf(config.color_filter_phase, sizeof config.color_filter_phase, "red");
        std::snprintf(config.output_color_space, sizeof config.output_color_space, "sRGB");
        config.frame_rate = 30;
        char reason[256] = {};
        kx_sim_camera* camera = kx_sim_camera_create(&config, reason, sizeof reason);
        if (camera && kx_sim_camera_plug(camera)) {
            std::printf("  plugged simulated camera %s\n", s.serial_number);
            cameras.push_back({s.serial_number, camera});
        } else {
            std::printf("  cannot plug simulated camera %s: %s\n", s.serial_number, reason);
            kx_sim_camera_destroy(camera);
        }
    }
    return cameras;
}

// The serial numbers of the attached cameras, waiting a little for `expected` cameras just plugged in.
std::string discover(std::size_t expected)
{
    char serial_numbers[1024] = {};
    auto deadline = Clock::now() + std::chrono::seconds(5);
    do {
        if (!ok(kx_camera_discover_available_cameras(serial_numbers, sizeof serial_numbers), "discover"))
            return {};
        std::size_t found = *serial_numbers ? 1 + std::count(serial_numbers, serial_numbers + std::strlen(serial_numbers), ' ') : 0;
        if (found >= expected)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < deadline);
    return serial_numbers;
}

void print_text(void* camera, const char* what, int (*get)(void*, char*, int))
{
    char text[256];
    if (ok(get(camera, text, sizeof text), what))
        std::printf("  %-34s %s\n", what, text);
}

void print_int(void* camera, const char* what, int (*get)(void*, int*))
{
    int value = 0;
    if (ok(get(camera, &value), what))
        std::printf("  %-34s %d\n", what, value);
}

void print_range(void* camera, const char* what, int (*get)(void*, int*, int*))
{
    int min = 0, max = 0;
    if (ok(get(camera, &min, &max), what))
        std::printf("  %-34s %d .. %d\n", what, min, max);
}

void print_matrix(void* camera, const char* what, int (*get)(void*, float*))
{
    float m[KX_CAMERA_MATRIX_SIZE];
    if (ok(get(camera, m), what))
        std::printf("  %-34s %g %g %g / %g %g %g / %g %g %g\n", what, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7],
                    m[8]);
}

void print_parameters(void* camera)
{
    std::printf("\nparameters:\n");
    print_text(camera, "model", kx_camera_get_model);
    print_text(camera, "name", kx_camera_get_name);
    print_text(camera, "serial number", kx_camera_get_serial_number);
    print_text(camera, "firmware version", kx_camera_get_firmware_version);
    print_range(camera, "model length", kx_camera_get_model_string_length_range);
    print_range(camera, "name length", kx_camera_get_name_string_length_range);
    print_range(camera, "serial number length", kx_camera_get_serial_number_string_length_range);
    long long exposure = 0, exposure_min = 0, exposure_max = 0;
    if (ok(kx_camera_get_exposure_time(camera, &exposure), "exposure") &&
        ok(kx_camera_get_exposure_time_range(camera, &exposure_min, &exposure_max), "exposure range"))
        std::printf("  %-34s %lld (%lld .. %lld)\n", "exposure time", exposure, exposure_min, exposure_max);
    print_int(camera, "frame time", kx_camera_get_frame_time);
    print_int(camera, "sensor readout time", kx_camera_get_sensor_readout_time);
    print_int(camera, "image width", kx_camera_get_image_width);
    print_int(camera, "image height", kx_camera_get_image_height);
    print_range(camera, "image width range", kx_camera_get_image_width_range);
    print_range(camera, "image height range", kx_camera_get_image_height_range);
    print_int(camera, "sensor width", kx_camera_get_sensor_width);
    print_int(camera, "sensor height", kx_camera_get_sensor_height);
    print_int(camera, "pixel size (bytes)", kx_camera_get_sensor_pixel_size_bytes);
    double pixel_width = 0, pixel_height = 0;
    if (ok(kx_camera_get_sensor_pixel_width(camera, &pixel_width), "pixel width") &&
        ok(kx_camera_get_sensor_pixel_height(camera, &pixel_height), "pixel height"))
        std::printf("  %-34s %.2f x %.2f um\n", "pixel size", pixel_width, pixel_height);
    print_int(camera, "bit depth", kx_camera_get_bit_depth);
    int roi[4], roi_range[8];
    if (ok(kx_camera_get_roi(camera, &roi[0], &roi[1], &roi[2], &roi[3]), "roi"))
        std::printf("  %-34s (%d, %d) .. (%d, %d)\n", "region of interest", roi[0], roi[1], roi[2], roi[3]);
    if (ok(kx_camera_get_roi_range(camera, &roi_range[0], &roi_range[1], &roi_range[2], &roi_range[3], &roi_range[4],
                                   &roi_range[5], &roi_range[6], &roi_range[7]),
           "roi range"))
        std::printf("  %-34s min (%d, %d, %d, %d), max (%d, %d, %d, %d)\n", "region of interest range", roi_range[0],
                    roi_range[1], roi_range[2], roi_range[3], roi_range[4], roi_range[5], roi_range[6], roi_range[7]);
    print_int(camera, "bin x", kx_camera_get_binx);
    print_range(camera, "bin x range", kx_camera_get_binx_range);
    print_int(camera, "bin y", kx_camera_get_biny);
    print_range(camera, "bin y range", kx_camera_get_biny_range);
    print_int(camera, "frames per trigger (0 unlimited)", kx_camera_get_frames_per_trigger_zero_for_unlimited);
    print_int(camera, "operation mode", kx_camera_get_operation_mode);
    print_int(camera, "trigger polarity", kx_camera_get_trigger_polarity);
    int supported = 0;
    if (ok(kx_camera_get_is_data_rate_supported(camera, KX_CAMERA_DATA_RATE_FPS_50, &supported), "data rate") &&
        supported)
        print_int(camera, "data rate", kx_camera_get_data_rate);
    print_int(camera, "LED on", kx_camera_get_is_led_on);
    if (ok(kx_camera_get_is_eep_supported(camera, &supported), "eep supported") && supported)
        print_int(camera, "EEP status", kx_camera_get_eep_status);
    print_int(camera, "hot-pixel correction", kx_camera_get_is_hot_pixel_correction_enabled);
    print_int(camera, "hot-pixel threshold", kx_camera_get_hot_pixel_correction_threshold);
    print_range(camera, "hot-pixel threshold range", kx_camera_get_hot_pixel_correction_threshold_range);
    print_range(camera, "gain range (0 0: no gain)", kx_camera_get_gain_range);
    int gain_min = 0, gain_max = 0;
    if (kx_camera_get_gain_range(camera, &gain_min, &gain_max) == 0 && gain_max > 0)
        print_int(camera, "gain", kx_camera_get_gain);
    int black_level = 0;
    if (kx_camera_get_black_level(camera, &black_level) == 0) {
        std::printf("  %-34s %d\n", "black level", black_level);
        print_range(camera, "black level range", kx_camera_get_black_level_range);
    }
    print_int(camera, "USB port type", kx_camera_get_usb_port_type);
    print_int(camera, "communication interface", kx_camera_get_communication_interface);
    print_int(camera, "cooling supported", kx_camera_get_is_cooling_supported);
    print_int(camera, "NIR boost supported", kx_camera_get_is_nir_boost_supported);
    print_int(camera, "taps supported", kx_camera_get_is_taps_supported);
    int sensor_type = 0;
    if (ok(kx_camera_get_camera_sensor_type(camera, &sensor_type), "sensor type")) {
        std::printf("  %-34s %d\n", "sensor type", sensor_type);
        if (sensor_type == KX_CAMERA_SENSOR_BAYER) {
            print_int(camera, "colour filter phase", kx_camera_get_color_filter_array_phase);
            print_matrix(camera, "white balance matrix", kx_camera_get_default_white_balance_matrix);
            print_matrix(camera, "colour correction matrix", kx_camera_get_color_correction_matrix);
            char space[KX_CAMERA_COLOR_SPACE_SIZE];
            if (ok(kx_camera_get_camera_color_correction_matrix_output_color_space(camera, space), "colour space"))
                std::printf("  %-34s %s\n", "output colour space", space);
        }
        if (sensor_type == KX_CAMERA_SENSOR_MONOCHROME_POLARIZED)
            print_int(camera, "polarisation phase", kx_camera_get_polar_phase);
    }
}

void receive_by_callback(void* camera, int seconds)
{
    Frame_counter counter;
    if (!ok(kx_camera_set_frame_available_callback(camera, on_frame, &counter), "set callback") ||
        !ok(kx_camera_arm(camera, 8), "arm"))
        return;
    std::printf("\nreceiving frames by callback for %d seconds...\n", seconds);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double rate = 0;
    kx_camera_get_measured_frame_rate(camera, &rate);
    ok(kx_camera_disarm(camera), "disarm");
    std::printf("  frames received %ld, dropped %ld, measured frame rate %.1f per second\n", counter.received.load(),
                counter.dropped.load(), rate);
    kx_camera_set_frame_available_callback(camera, nullptr, nullptr);
}

void receive_by_polling(void* camera, int seconds)
{
    if (!ok(kx_camera_arm(camera, 8), "arm"))
        return;
    std::printf("\nreceiving frames by polling for %d seconds...\n", seconds);
    Frame_counter counter;
    unsigned short first_pixel = 0;
    for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
        unsigned short* image = nullptr;
        unsigned char* metadata = nullptr;
        int frame_count = 0, metadata_size = 0;
        if (!ok(kx_camera_get_pending_frame_or_null(camera, &image, &frame_count, &metadata, &metadata_size), "poll"))
            break;
        if (image) {
            counter.count(frame_count);
            first_pixel = image[0];
        }
    }
    std::printf("  frames received %ld, dropped %ld, first pixel of the last frame %u\n", counter.received.load(),
                counter.dropped.load(), first_pixel);
}

// Unplugs a simulated camera (a real one is pulled out by hand) and waits for the SDK to report it.
void await_departure(void* camera, kx_sim_camera* simulated)
{
    Departure departure;
    kx_camera_set_camera_disconnect_callback(on_disconnect, &departure);
    std::printf("\nlistening for the camera to leave...\n");
    if (simulated)
        kx_sim_camera_unplug(simulated);
    std::unique_lock lock(departure.mutex);
    if (departure.changed.wait_for(lock, std::chrono::seconds(10), [&] { return !departure.serial_number.empty(); }))
        std::printf("  camera %s left\n", departure.serial_number.c_str());
    else
        std::printf("  no camera left within 10 seconds\n");
    lock.unlock();
    kx_camera_set_camera_disconnect_callback(nullptr, nullptr);
    ok(kx_camera_disarm(camera), "disarm");
}

}  // namespace

int main()
{
    std::printf("opening the SDK\n");
    if (!ok(kx_camera_open_sdk(), "open SDK"))
        return 1;
    kx_camera_set_camera_connect_callback(on_connect, nullptr);

    std::vector<Simulated_camera> simulated;
    std::string serial_numbers = discover(0);
    if (serial_numbers.empty()) {
        std::printf("no camera attached: plugging simulated cameras\n");
        simulated = plug_simulated_cameras();
        serial_numbers = discover(simulated.size());
    }
    std::printf("cameras: %s\n", serial_numbers.empty() ? "(none)" : serial_numbers.c_str());
    std::string serial_number = serial_numbers.substr(0, serial_numbers.find(' '));

    void* camera = nullptr;
    int status = 1;
    if (!serial_number.empty() && ok(kx_camera_open_camera(serial_number.c_str(), &camera), "open camera")) {
        std::printf("opened camera %s\n", serial_number.c_str());
        print_parameters(camera);
        receive_by_callback(camera, 3);
        receive_by_polling(camera, 1);
        kx_sim_camera* opened = nullptr;
        for (const auto& s : simulated) {
            if (s.serial_number == serial_number)
                opened = s.camera;
        }
        await_departure(camera, opened);
        status = kx_camera_close_camera(camera);
        std::printf("\nclosed the camera: status %d\n", status);
    }
    kx_camera_set_camera_connect_callback(nullptr, nullptr);
    std::printf("closing the SDK: status %d\n", kx_camera_close_sdk());
    for (const auto& s : simulated)
        kx_sim_camera_destroy(s.camera);
    return status == 0 ? 0 : 1;
}
