// The legacy SDK as an application uses it, through its exports only, on two
// simulated legacy cameras: a colour camera on the USB interface library and a
// monochrome 4-tap camera on the frame-grabber library.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "oru_sdk.h"
#include "sim/legacy_camera/kx_sim_legacy_camera.h"

namespace {

using Clock = std::chrono::steady_clock;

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
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

void set_exposure_and_gain(OruCamera* camera)
{
    camera->SetParameterU32(ORU_PARAM_EXPOSURE_TIME, 2000);
    camera->SetParameterU32(ORU_PARAM_GAIN, 2);
    std::printf("  exposure %u us, gain %u\n", camera->GetParameterU32(ORU_PARAM_EXPOSURE_TIME),
                camera->GetParameterU32(ORU_PARAM_GAIN));
}

void run_free(OruCamera* camera, double seconds)
{
    if (!camera->Start()) {
        std::printf("  start failed: %s\n", camera->GetLastErrorName());
        return;
    }
    int images = 0;
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        OruImage* image = next_image(camera);
        if (image == nullptr) break;
        ++images;
        camera->FreeImage(image);
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    camera->Stop();
    std::printf("  free-running: %d images in %.2f s (%.1f images/s), %u dropped\n", images, elapsed,
                images / elapsed, camera->GetParameterU32(ORU_PARAM_DROPPED_FRAMES));
}

void run_triggered_and_save(OruSDK* sdk, OruCamera* camera)
{
    if (camera->StartTriggerAcquisition() != 1) {
        std::printf("  triggered start failed: %s\n", camera->GetLastErrorName());
        return;
    }
    OruImage* kept = nullptr;
    for (int trigger = 0; trigger < 5; ++trigger) {
        camera->SoftwareTrigger();
        OruImage* image = next_image(camera);
        if (image == nullptr) continue;
        std::printf("  software trigger %d: image %u, %u x %u\n", trigger + 1, image->image_number, image->width,
                    image->height);
        if (kept != nullptr) camera->FreeImage(kept);
        kept = image;
    }
    camera->StopTriggerAcquisition(false);
    if (kept == nullptr) return;
    OruUtil* util = sdk->GetUtil();
    const bool tiff = util->WriteTiff16("legacy_demo_mono.tif", kept);
    const bool png = util->WritePng16("legacy_demo_mono.png", kept);
    std::printf("  wrote legacy_demo_mono.tif (%s) and legacy_demo_mono.png (%s) in the working directory\n",
                tiff ? "ok" : "failed", png ? "ok" : "failed");
    camera->FreeImage(kept);
}

void run_colour(OruCamera* camera)
{
    // Every camera the SDK hands out has the whole internal face.
    auto* colour = static_cast<OruCameraInternal*>(camera);
    colour->ConcatenateColorTransform(0, 8);
    colour->CommitColorPipeline();
    if (!camera->Start()) {
        std::printf("  start failed: %s\n", camera->GetLastErrorName());
        return;
    }
    for (int taken = 0; taken < 3; ++taken) {
        OruColorImage* image = nullptr;
        for (int wait = 0; wait < 1000 && image == nullptr; ++wait) {
            image = colour->GetPendingColorImage(1);
            if (image == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (image == nullptr) break;
        const std::uint16_t* bgr = image->color_buffer;
        std::printf("  colour image %u: %u x %u, first pixel blue %u green %u red %u\n", image->image_number,
                    image->width, image->height, bgr ? bgr[0] : 0, bgr ? bgr[1] : 0, bgr ? bgr[2] : 0);
        colour->FreeColorImage(image);
    }
    camera->Stop();
}

}  // namespace

int main()
{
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
    for (int index = 0; index < cameras; ++index) {
        OruCamera* camera = sdk->GetCamera(index);
        const char* name = sdk->GetCameraName(index);
        const char* serial = sdk->GetCameraSerialNumStr(index);
        const char* type = sdk->GetCameraInterfaceTypeStr(index);
        std::printf("camera %d: %s, serial %s, on %s\n", index, name ? name : "?", serial ? serial : "?",
                    type ? type : "?");
        if (camera == nullptr || !camera->Open()) {
            std::printf("  open failed\n");
            continue;
        }
        set_exposure_and_gain(camera);
        if (static_cast<OruCameraInternal*>(camera)->IsColorCamera()) {
            run_colour(camera);
        } else {
            run_free(camera, 1.0);
            run_triggered_and_save(sdk, camera);
        }
        camera->Close();
    }
    sdk->Close();
    oru_destroy_sdk(sdk);
    kx_sim_legacy_camera_destroy(colour_sim);
    kx_sim_legacy_camera_destroy(mono_sim);
    return 0;
}
