// The legacy SDK as an application uses it, through its exports only, on two
// simulated legacy cameras: a colour camera on the USB interface library and a
// monochrome 4-tap camera on the frame-grabber library. Images are taken
// free-running through the image notification callback and by polling, and by
// software trigger; one is written as TIFF and one as PNG.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "oru_sdk.h"
#include "sim/legacy_camera/kx_sim_legacy_camera.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds a simulated legacy camera from the interface's default configuration, with a 1024 x 768
// sensor at 50 frames/s, and plugs it. When creation is refused it prints the simulator's reason
// and answers null.
kx_sim_legacy_camera* plug_simulated_camera(int interface_type, const char* model, const char* serial, int taps,
                                            int cfa_phase)
{
    kx_sim_legacy_camera_config config;
    kx_sim_legacy_camera_default_config(&config, interface_type);
    std::snprintf(config.model, sizeof config.model, "%s", model);
    std::snprintf(config.serial_number, sizeof config.serial_number, "%s", serial);
    std::snprintf(config.name, sizeof config.name, "%s demo camera", model);
    config.sensor_width = 1024;
    config.sensor_height = 768;
    config.taps = taps;
    config.cfa_phase = cfa_phase;
    config.frame_rate = 50.0;
    char reason[256] = "";
    kx_sim_legacy_camera* camera = kx_sim_legacy_camera_create(&config, reason, sizeof reason);
    if (camera == nullptr) {
        std::printf("simulated camera refused: %s\n", reason);
        return nullptr;
    }
    kx_sim_legacy_camera_plug(camera);
    return camera;
}

// The next pending image, waiting up to a second for it.
OruImage* next_image(OruCamera* camera)
{
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < deadline) {
        if (OruImage* image = camera->GetPendingImage()) return image;
        // Polls about once a millisecond; answers null when nothing came before the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

void set_exposure_and_gain(OruCamera* camera)
{
    camera->SetParameterU32(ORU_PARAM_EXPOSURE_TIME, 2000);
    camera->SetParameterU32(ORU_PARAM_GAIN, 2);
    // Both values are read back, so the print shows what the camera holds rather than what was
    // asked for.
    std::printf("  exposure %u us, gain %u\n", camera->GetParameterU32(ORU_PARAM_EXPOSURE_TIME),
                camera->GetParameterU32(ORU_PARAM_GAIN));
}

// Images taken in the image notification callback, on the camera-interface
// library's thread, each given back at once.
struct Callback_taker {
    OruCameraInternal* camera = nullptr;
    bool colour = false;
    std::mutex mutex;
    int taken = 0;
    // Three samples for a colour pixel, one for mono; only the latest image's first pixel is kept.
    std::uint16_t first_pixel[3] = {};

    static void notification(std::int32_t code, void* context)
    {
        auto* taker = static_cast<Callback_taker*>(context);
        if (code != 0) return;  // 1: the camera interface dropped an image
        OruImage* image = taker->colour ? taker->camera->GetPendingColorImage(ORU_COLOR_IMAGE_FULL)
                                        : taker->camera->GetPendingImage();
        if (image == nullptr) return;
        {
            std::lock_guard lock(taker->mutex);
            ++taker->taken;
            const std::uint16_t* samples = taker->colour ? image->color_buffer : image->pixel_buffer;
            // Copies 6 bytes (three 16-bit samples) for colour and 2 bytes for mono, under the
            // mutex so run_by_callback reads them whole.
            if (samples != nullptr) std::memcpy(taker->first_pixel, samples, taker->colour ? 6 : 2);
        }
        // The image is freed outside the lock; its count and sample are already copied.
        taker->camera->FreeImage(image);
    }
};

// True when images came.
bool run_by_callback(OruCamera* camera, bool colour, double seconds)
{
    Callback_taker taker;
    // The downcast gives the callback the colour image calls of the internal face.
    taker.camera = static_cast<OruCameraInternal*>(camera);
    taker.colour = colour;
    camera->SetImageNotificationCallback(&Callback_taker::notification, &taker);
    const auto start = Clock::now();
    if (!camera->Start()) {
        std::printf("  start failed: %s\n", camera->GetLastErrorName());
        // The callback is cleared before returning, so it never outlives taker, a local of this
        // function.
        camera->SetImageNotificationCallback(nullptr, nullptr);
        return false;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    camera->Stop();
    // Returns once no call of the callback runs any more.
    camera->SetImageNotificationCallback(nullptr, nullptr);
    // This runs after the callback is cleared, so no callback call is still taking images while
    // the rest are freed.
    camera->FreeAllPendingImages();
    // Measured from before Start, so start-up time is included in the rate; for example, 49 images
    // in 1.02 s prints 48.0 images/s.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    // The callback can no longer run, but the counts are still read under its mutex.
    std::lock_guard lock(taker.mutex);
    std::printf("  free-running, by callback: %d images in %.2f s (%.1f images/s), %u dropped\n", taker.taken,
                elapsed, taker.taken / elapsed, camera->GetParameterU32(ORU_PARAM_DROPPED_FRAMES));
    if (colour)
        std::printf("  first pixel after the colour road: blue %u green %u red %u\n", taker.first_pixel[0],
                    taker.first_pixel[1], taker.first_pixel[2]);
    return taker.taken > 0;
}

bool run_free(OruCamera* camera, double seconds)
{
    if (!camera->Start()) {
        std::printf("  start failed: %s\n", camera->GetLastErrorName());
        return false;
    }
    int images = 0;
    const auto start = Clock::now();
    // The loop ends at the time limit or when next_image waits a full second and gets nothing.
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        OruImage* image = next_image(camera);
        if (image == nullptr) break;
        ++images;
        camera->FreeImage(image);
    }
    // Taken before Stop, so the rate covers only the polling loop.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    camera->Stop();
    camera->FreeAllPendingImages();
    std::printf("  free-running, by polling: %d images in %.2f s (%.1f images/s), %u dropped\n", images, elapsed,
                images / elapsed, camera->GetParameterU32(ORU_PARAM_DROPPED_FRAMES));
    return images > 0;
}

bool run_triggered_and_save(OruSDK* sdk, OruCamera* camera)
{
    // Any result other than 1 counts as failure.
    if (camera->StartTriggerAcquisition() != 1) {
        std::printf("  triggered start failed: %s\n", camera->GetLastErrorName());
        return false;
    }
    OruImage* kept = nullptr;
    for (int trigger = 0; trigger < 5; ++trigger) {
        camera->SoftwareTrigger();
        OruImage* image = next_image(camera);
        // A trigger whose image does not come within a second is skipped, not retried.
        if (image == nullptr) continue;
        std::printf("  software trigger %d: image %u, %u x %u\n", trigger + 1, image->image_number, image->width,
                    image->height);
        // Only the newest image is kept; each older one is given back as soon as a newer one
        // arrives.
        if (kept != nullptr) camera->FreeImage(kept);
        kept = image;
    }
    camera->StopTriggerAcquisition(false);
    // Fails when none of the five triggers produced an image.
    if (kept == nullptr) return false;
    OruUtil* util = sdk->GetUtil();
    bool written_all = true;
    for (const char* name : {"legacy_demo_mono.tif", "legacy_demo_mono.png"}) {
        const std::string path = (std::filesystem::temp_directory_path() / name).string();
        // The format follows the file name: ".tif" selects TIFF and anything else PNG, both at 16
        // bits.
        const bool tiff = std::strstr(name, ".tif") != nullptr;
        const bool written = tiff ? util->WriteTiff16(path.c_str(), kept) : util->WritePng16(path.c_str(), kept);
        std::printf("  %s %s\n", written ? "wrote" : "could not write", path.c_str());
        // Both files are tried even after one fails.
        written_all = written_all && written;
    }
    camera->FreeImage(kept);
    return written_all;
}

bool run_colour(OruCamera* camera)
{
    // Every camera the SDK hands out has the whole internal face.
    auto* colour = static_cast<OruCameraInternal*>(camera);
    // White balance, then the camera's correction, then sRGB at 8 bits.
    colour->ConcatenateColorTransform(ORU_COLOR_BALANCED_SRGB_16, 8);
    // Committed once, so the callback run and the polling below both go through the same pipeline.
    colour->CommitColorPipeline();
    bool passed = run_by_callback(camera, true, 1.0);
    // run_by_callback has stopped the camera and cleared its callback, so it starts afresh here
    // for polling.
    if (!camera->Start()) {
        std::printf("  start failed: %s\n", camera->GetLastErrorName());
        return false;
    }
    for (int taken = 0; taken < 3; ++taken) {
        OruColorImage* image = nullptr;
        // Up to 1000 polls a millisecond apart, about a second per image.
        for (int wait = 0; wait < 1000 && image == nullptr; ++wait) {
            image = colour->GetPendingColorImage(ORU_COLOR_IMAGE_FULL);
            if (image == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (image == nullptr) {
            passed = false;
            break;
        }
        const std::uint16_t* bgr = image->color_buffer;
        // The colour buffer holds blue, green and red for each pixel; a missing buffer prints
        // zeros.
        std::printf("  polled colour image %u: %u x %u, first pixel blue %u green %u red %u\n", image->image_number,
                    image->width, image->height, bgr ? bgr[0] : 0, bgr ? bgr[1] : 0, bgr ? bgr[2] : 0);
        colour->FreeColorImage(image);
    }
    camera->Stop();
    camera->FreeAllPendingImages();
    return passed;
}

// The library logs these at error level, as it should for an application that
// expected otherwise; here they are normal, and a reader should know so.
void explain_log_lines()
{
    std::printf("Opening a camera logs two kinds of lines on standard error that are not failures:\n"
                "  \"BAD INDEX EXCEPTION\": the camera lacks an optional register the library asks for\n"
                "    (a monochrome camera has no colour registers); the library goes on without it;\n"
                "  \"fopen() failed\": no tap-balance master or per-user file is installed yet; the\n"
                "    library reads the tables from the camera's flash and saves the per-user files.\n");
    std::fflush(stdout);  // before those lines, when both streams go to one place
}

}  // namespace

int main()
{
    // A one-tap colour camera on USB and a four-tap monochrome camera on the frame grabber, both
    // plugged before the SDK is created and opened.
    kx_sim_legacy_camera* colour_sim = plug_simulated_camera(KX_SIM_LEGACY_USB, "Q27c", "COL-1", 1, 1);
    kx_sim_legacy_camera* mono_sim = plug_simulated_camera(KX_SIM_LEGACY_FRAMEGRABBER, "M613", "MONO-4", 4, 0);
    std::printf("%s\n", get_version_str());

    OruSDK* sdk = oru_create_sdk();
    if (sdk == nullptr || !sdk->Open()) {
        std::printf("the legacy SDK did not open\n");
        return 1;
    }
    const int cameras = sdk->GetNumberOfCameras();
    std::printf("%d legacy cameras\n", cameras);
    explain_log_lines();
    // Exactly two cameras must be found; any other count fails the demo, while the cameras that
    // were found still run.
    bool passed = cameras == 2;
    for (int index = 0; index < cameras; ++index) {
        OruCamera* camera = sdk->GetCamera(index);
        const char* name = sdk->GetCameraName(index);
        const char* serial = sdk->GetCameraSerialNumStr(index);
        const char* type = sdk->GetCameraInterfaceTypeStr(index);
        std::printf("camera %d: %s, serial %s, on %s\n", index, name ? name : "?", serial ? serial : "?",
                    type ? type : "?");
        // A camera that fails to open fails the demo, but the loop goes on to the next one.
        if (camera == nullptr || !camera->Open()) {
            std::printf("  open failed\n");
            passed = false;
            continue;
        }
        set_exposure_and_gain(camera);
        // The colour check needs the internal face. Colour cameras get run_colour; the others get
        // the callback, polling and trigger runs.
        if (static_cast<OruCameraInternal*>(camera)->IsColorCamera()) {
            // The run comes before && passed, so it still executes after an earlier failure.
            passed = run_colour(camera) && passed;
        } else {
            passed = run_by_callback(camera, false, 1.0) && passed;
            passed = run_free(camera, 1.0) && passed;
            passed = run_triggered_and_save(sdk, camera) && passed;
        }
        camera->Close();
    }
    // The simulated cameras are destroyed only after the SDK is closed and destroyed.
    sdk->Close();
    oru_destroy_sdk(sdk);
    kx_sim_legacy_camera_destroy(colour_sim);
    kx_sim_legacy_camera_destroy(mono_sim);
    std::printf(passed ? "legacy demo passed\n" : "legacy demo failed\n");
    return passed ? 0 : 1;
}
