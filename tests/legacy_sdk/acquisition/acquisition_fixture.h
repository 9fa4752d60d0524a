// Simulated legacy cameras opened through the camera manager and the
// camera-interface libraries, what their callbacks heard, and the pixels the
// simulator's pattern says an image must hold after post-processing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera_control/oru_camera_control.h"
#include "platform/directory.h"
#include "register_table/sync_table_types.h"
#include "sdk_front/oru_sdk_impl.h"
#include "tests/legacy_sdk/camera_manager/manager_fixture.h"
#include "tests/legacy_sdk/support/captured_log.h"

inline constexpr std::chrono::seconds callback_wait{20};

// What the application's callbacks heard. Thread-safe.
class Heard_callbacks {
public:
    static void notification(std::int32_t code, void* context)
    {
        static_cast<Heard_callbacks*>(context)->add([&](Heard_callbacks& heard) {
            (code == 0 ? heard.pending_ : heard.dropped_)++;
        });
    }
    static void control(std::int32_t code, void* context)
    {
        static_cast<Heard_callbacks*>(context)->add([&](Heard_callbacks& heard) { heard.codes_.push_back(code); });
    }

    // False when the callbacks have not heard it within callback_wait.
    bool wait_pending(int count) { return wait([&] { return pending_ >= count; }); }
    bool wait_dropped(int count) { return wait([&] { return dropped_ >= count; }); }
    bool wait_code(std::int32_t code)
    {
        return wait([&] { return std::find(codes_.begin(), codes_.end(), code) != codes_.end(); });
    }
    int pending()
    {
        std::lock_guard lock(mutex_);
        return pending_;
    }
    std::vector<std::int32_t> codes()
    {
        std::lock_guard lock(mutex_);
        return codes_;
    }

private:
    template <typename Change>
    void add(Change&& change)
    {
        {
            std::lock_guard lock(mutex_);
            change(*this);
        }
        changed_.notify_all();
    }
    template <typename Condition>
    bool wait(Condition&& condition)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, callback_wait, condition);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int pending_ = 0;
    int dropped_ = 0;
    std::vector<std::int32_t> codes_;
};

// The part of the sensor an image shows: sensor pixel (x0 + c x x_bin,
// y0 + r x bin) and the bin - 1 lines below it, summed, then x_bin such sums
// side by side, summed, make image pixel (r, c).
struct Sensor_window {
    std::uint32_t x0 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t width = 0;   // image columns
    std::uint32_t height = 0;  // image lines
    std::uint32_t bin = 1;
    std::uint32_t x_bin = 1;
};

inline Sensor_window whole_sensor(const kx_sim_legacy_camera_config& config)
{
    return {0, 0, static_cast<std::uint32_t>(config.sensor_width), static_cast<std::uint32_t>(config.sensor_height), 1};
}

inline std::uint16_t expected_pixel(const kx_sim_legacy_camera_config& config, std::uint32_t frame,
                                    const Sensor_window& window, std::uint32_t row, std::uint32_t column)
{
    const std::uint32_t max = (1u << config.bit_depth) - 1;
    // The camera sums lines, the host columns, each clamped to the bit depth.
    const auto camera_pixel = [&](std::uint32_t x) {
        std::uint32_t sum = 0;
        for (std::uint32_t line = 0; line < window.bin; ++line)
            sum += kx_sim_legacy_pattern_pixel(&config, frame, x, window.y0 + row * window.bin + line);
        return std::min(sum, max);
    };
    std::uint32_t sum = 0;
    for (std::uint32_t k = 0; k < window.x_bin; ++k) sum += camera_pixel(window.x0 + column * window.x_bin + k);
    return static_cast<std::uint16_t>(std::min(sum, max));
}

// Every sample of a monochrome image against the pattern of its frame (or of the frame given).
inline testing::AssertionResult shows_pattern(const OruImage* image, const kx_sim_legacy_camera_config& config,
                                              const Sensor_window& window, std::optional<std::uint32_t> frame = {})
{
    if (image == nullptr) return testing::AssertionFailure() << "no image";
    if (image->width != window.width || image->height != window.height)
        return testing::AssertionFailure() << "image of " << image->width << " x " << image->height << ", not "
                                           << window.width << " x " << window.height;
    for (std::uint32_t row = 0; row < window.height; ++row)
        for (std::uint32_t column = 0; column < window.width; ++column) {
            const std::uint16_t want = expected_pixel(config, frame.value_or(image->image_number), window, row, column);
            const std::uint16_t got = image->pixel_buffer[std::size_t{row} * image->width + column];
            if (got != want)
                return testing::AssertionFailure() << "frame " << image->image_number << " pixel (" << row << ", "
                                                   << column << ") is " << got << ", not " << want;
        }
    return testing::AssertionSuccess();
}

// Faults seen on any thread, and a wait for a number of checked images. Thread-safe.
class Checked_images {
public:
    void add(const testing::AssertionResult& shown)
    {
        {
            std::lock_guard lock(mutex_);
            ++checked_;
            if (!shown) faults_.push_back(shown.message());
        }
        changed_.notify_all();
    }
    // False when the count was not reached in time or the wait was ended.
    bool wait_checked(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, callback_wait, [&] { return checked_ >= count || ended_; }) && !ended_;
    }
    // Lets every wait go; no image is counted after this.
    void end_waits()
    {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
    }
    int checked()
    {
        std::lock_guard lock(mutex_);
        return checked_;
    }
    std::vector<std::string> faults()
    {
        std::lock_guard lock(mutex_);
        return faults_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int checked_ = 0;
    bool ended_ = false;
    std::vector<std::string> faults_;
};

class Acquisition_fixture : public Manager_fixture {
protected:
    Acquisition_fixture()
        : user_folder_(platform::absolute_path(std::string("acquisition_") +
                                               testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::remove_all(user_folder_);
        std::filesystem::create_directories(user_folder_);
        platform::set_local_app_data_override(user_folder_);
    }
    ~Acquisition_fixture() override
    {
        close_manager();
        platform::set_local_app_data_override("");
        std::filesystem::remove_all(user_folder_);
    }

    // Opens the camera at index, counting the cameras first when no manager is open.
    oru::OruCameraControl* open_camera(int index = 0)
    {
        if (manager_ == nullptr) {
            open_manager();
            manager_->GetNumberOfCameras();
        }
        OruCamera* camera = manager_->GetCamera(index);
        EXPECT_NE(camera, nullptr);
        if (camera == nullptr) return nullptr;
        EXPECT_TRUE(camera->Open());
        return static_cast<oru::OruCameraControl*>(static_cast<OruCameraInternal*>(camera));
    }

    // A camera of config, plugged and opened as the only camera.
    oru::OruCameraControl* open_only(const kx_sim_legacy_camera_config& config)
    {
        add_camera(config);
        return open_camera(0);
    }

    static void set_register(kx_sim_legacy_camera* camera, int index, unsigned value)
    {
        EXPECT_EQ(kx_sim_legacy_camera_set_register(camera, index, value), 1) << "register " << index;
    }

    // The datagrams the camera received since it was made, as the simulator tells them.
    static std::vector<std::string> requests(kx_sim_legacy_camera* camera)
    {
        std::vector<std::string> received;
        char text[512];
        for (int i = 0; i < kx_sim_legacy_camera_request_count(camera); ++i)
            if (kx_sim_legacy_camera_request_at(camera, i, text, sizeof text) >= 0) received.emplace_back(text);
        return received;
    }

    void listen(OruCamera* camera)
    {
        EXPECT_TRUE(camera->SetImageNotificationCallback(&Heard_callbacks::notification, &heard_));
        EXPECT_TRUE(camera->SetCameraControlCallback(&Heard_callbacks::control, &heard_));
    }

    // Closes the cameras when it goes, before the callbacks' contexts a test
    // made ahead of it: a test that ends early leaves no callback on them.
    struct Closing_first {
        Acquisition_fixture* fixture;
        ~Closing_first() { fixture->close_manager(); }
    };
    [[nodiscard]] Closing_first close_cameras_first() { return {this}; }

    std::string user_folder_;
    Heard_callbacks heard_;
};

// Destroys the SDK object there is, if any, when it goes: a test that ends
// early leaves no callback on the contexts it made before, nor an SDK open.
struct Sdk_destroyed_last {
    ~Sdk_destroyed_last() { oru::OruSDKImpl::DestroyOruSDK(oru::OruSDKImpl::CreateOruSDK()); }
};

inline kx_sim_legacy_camera_config small_config(int interface_type, const char* serial, int taps = 1)
{
    kx_sim_legacy_camera_config config = sim_config(interface_type, serial);
    config.sensor_width = 64;
    config.sensor_height = 48;
    config.taps = taps;
    if (interface_type == KX_SIM_LEGACY_ETHERNET && taps > 1) config.bit_depth = 12;
    return config;
}
