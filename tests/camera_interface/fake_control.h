// What a camera-interface library calls back, played by the test: a common
// face that counts the calls it gets and keeps a small image pool, and the
// library's entry points loaded by file name.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera_manager/interface_libraries.h"
#include "oru_camera_interface.h"
#include "oru_sdk.h"
#include "platform/dynamic_library.h"

namespace interface_test {

class Test_image : public OruImage {
public:
    Test_image(std::uint32_t width, std::uint32_t height) : storage_(std::size_t{width} * height) {
        this->width = width;
        this->height = height;
        bytes_per_pixel = 2;
        pixel_count = width * height;
        byte_count = buffer_size = pixel_count * 2;
        pixel_buffer = storage_.data();
    }
    std::vector<std::uint8_t> bytes(std::size_t count) const {
        const auto* at = reinterpret_cast<const std::uint8_t*>(storage_.data());
        return {at, at + count};
    }

private:
    std::vector<std::uint16_t> storage_;
};

// The control's side, as far as the library sees it. Thread-safe.
class Fake_control final : public IOruCameraCommon {
public:
    Fake_control(std::uint32_t width, std::uint32_t height, int images) {
        for (int i = 0; i < images; ++i) images_.push_back(std::make_unique<Test_image>(width, height));
        for (auto& image : images_) free_.push_back(image.get());
        state.image_width = state.pool_width = width;
        state.image_height = state.pool_height = height;
    }

    // What StartCommon does that the library answers: prepare, geometry, buffers.
    ICameraInterface* camera = nullptr;
    std::uint32_t start_result = 0;

    std::uint32_t ConnectCommon() override { return ++connects, 0; }
    std::uint32_t StopCameraCommon() override { return ++stops, 0; }
    std::uint32_t StartCommon() override { return ++starts, set_up(); }
    std::uint32_t StartTriggerCommon() override { return ++trigger_starts, set_up(); }
    std::uint32_t SendTextCommandCommon(const char*, bool) override { return 0; }
    std::uint32_t GetCameraParameter() override { return ++parameter_reads, 0; }
    OruCameraState* GetCameraState() override { return &state; }
    bool ApplyGainToTapBalance() override { return true; }

    OruImage* GetFreePoolImage() override { return move(free_, in_use_, nullptr); }
    OruImage* GetPendingPoolImage() override { return move(pending_, in_use_, nullptr); }
    bool SetPendingPoolImage(OruImage* image) override { return move(in_use_, pending_, image) != nullptr; }
    bool ReleasePoolImage(OruImage* image) override {
        const bool moved = move(in_use_, free_, image) != nullptr;
        if (moved) ++releases;
        return moved;
    }
    std::uint32_t GetImageFormat(OruImage* image) override {
        ++formats;
        image->exposure_ms = 7;
        return 7;
    }
    void FreeAllImages() override {}

    // The oldest pending image, waiting for one up to the time given; null when none came.
    Test_image* take_pending(std::chrono::milliseconds wait = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, wait, [&] { return !pending_.empty(); });
        if (pending_.empty()) return nullptr;
        auto* image = static_cast<Test_image*>(pending_.front());
        pending_.pop_front();
        in_use_.push_back(image);
        return image;
    }
    void give_back(OruImage* image) { ReleasePoolImage(image); }
    std::size_t pending_count() {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }

    OruCameraState state;
    std::atomic<int> connects{0}, stops{0}, starts{0}, trigger_starts{0}, parameter_reads{0}, formats{0}, releases{0};

private:
    std::uint32_t set_up() {
        if (start_result) return start_result;
        if (const auto code = camera->PrepareAcquisition(&state)) return code;
        if (const auto code = camera->SetImageGeometry(&state, state.image_height, state.image_width)) return code;
        return camera->SetImageBuffers(1, &state);
    }

    // Moves an image (the first one when image is null) between lists; the image, or null.
    OruImage* move(std::deque<OruImage*>& from, std::deque<OruImage*>& to, OruImage* image) {
        std::lock_guard lock(mutex_);
        auto found = image ? std::find(from.begin(), from.end(), image) : from.begin();
        if (found == from.end()) return nullptr;
        OruImage* moved = *found;
        from.erase(found);
        to.push_back(moved);
        changed_.notify_all();
        return moved;
    }

    std::vector<std::unique_ptr<Test_image>> images_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<OruImage*> free_, in_use_, pending_;
};

// A camera-interface library's entry points, loaded by bare file name as the
// camera manager loads them, with the version text the manager does not use.
struct Library_exports : oru::Interface_library {
    explicit Library_exports(const std::string& name) {
        library = platform::Library(platform::module_file_name(name));
        resolve();
        get_version_str = library.symbol<get_version_str_fn>("get_version_str");
    }

    get_version_str_fn get_version_str;
};

}  // namespace interface_test
