/*
 * Follows images from a simulated legacy camera through a connected library object into the fake
 * control's pool, once for each library. Each test opens an object, starts it, and takes pending
 * images from the control, comparing their bytes with wire_image's layout of the camera's test
 * pattern. Other tests cover the trigger paths, drops when the pool has no free image, an unplug
 * in the middle of an image, and a Stop or destroy from inside the image callback. Cycles of Stop
 * and Start are checked as well. The library's threads update the counters in Handled, and
 * TearDown stops the object before the fixture goes away, so no callback outlives them.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "interface_fixture.h"
#include "sim/legacy_camera/register_index.h"
#include "tests/support/eventually.h"

namespace {

using namespace interface_test;
namespace reg = sim::legacy::reg;

// The counters are atomic because the image and event callbacks run on the library's threads while
// the test polls them.
struct Handled {
    std::atomic<int> images{0};
    std::atomic<int> pending_events{0};
    std::atomic<int> dropped_events{0};
    std::atomic<int> disconnects{0};
    OruImage* last_image = nullptr;
};

void count_image(void* data, void* context) {
    auto* handled = static_cast<Handled*>(context);
    handled->last_image = static_cast<OruImage*>(data);
    ++handled->images;
}

void count_event(OruCameraEvent* event, void* context) {
    auto* handled = static_cast<Handled*>(context);
    if (event->event_id == CAMERA_EVENT_IMAGE_PENDING) ++handled->pending_events;
    // Event 7 is counted as a drop, which the drop test pairs with GetDroppedFrames.
    if (event->event_id == 7) ++handled->dropped_events;
    if (event->event_id == CAMERA_EVENT_DISCONNECT) ++handled->disconnects;
}

// A connected object of one camera.
class Images : public Interface_test {
protected:
    using Interface_test::open;
    void open() { open(config()); }

    // Start, then the camera's own start as the control writes it.
    void start(bool read_reply = true) {
        ASSERT_EQ(object->Start(), 0u);
        // Passing false skips reading the register reply, for tests where the camera or the object
        // may already be gone.
        write_register(object, reg::CAMERA_STATE, 2, read_reply);
    }

    void TearDown() override {
        // Stopping first means no callback still runs on handled once the base teardown starts.
        if (object) object->Stop();
        Interface_test::TearDown();
    }

    // What the callbacks count: a member, as the camera raises events until
    // the stop in TearDown, after the test's own locals are gone.
    Handled handled;
};

// The bytes a camera sends for frame f: its readout layout, packed when said.
std::vector<std::uint8_t> wire_image(const kx_sim_legacy_camera_config& c, unsigned frame, bool packed) {
    const unsigned w = static_cast<unsigned>(c.sensor_width), h = static_cast<unsigned>(c.sensor_height);
    std::vector<std::uint16_t> samples;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned i = 0; i < (c.taps == 2 ? w / 2 : w); ++i) {
            samples.push_back(static_cast<std::uint16_t>(kx_sim_legacy_pattern_pixel(&c, frame, i, y)));
            if (c.taps == 2) samples.push_back(static_cast<std::uint16_t>(kx_sim_legacy_pattern_pixel(&c, frame, w - 1 - i, y)));
        }
    std::vector<std::uint8_t> bytes;
    // When packed, two samples become three bytes, so the sample count must be even.
    for (std::size_t k = 0; k < samples.size(); k += packed ? 2 : 1) {
        if (!packed) {
            // Unpacked samples go out low byte first.
            bytes.push_back(static_cast<std::uint8_t>(samples[k]));
            bytes.push_back(static_cast<std::uint8_t>(samples[k] >> 8));
            continue;
        }
        // Samples 0xABC and 0x123 become the bytes 0xAB, 0x3C and 0x12: the high eight bits of
        // each sample, with both low nibbles sharing the middle byte.
        bytes.push_back(static_cast<std::uint8_t>(samples[k] >> 4));
        bytes.push_back(static_cast<std::uint8_t>((samples[k] & 0xF) | (samples[k + 1] & 0xF) << 4));
        bytes.push_back(static_cast<std::uint8_t>(samples[k + 1] >> 4));
    }
    return bytes;
}

TEST_P(Images, FreeRunningImagesArriveInTheCamerasLayout) {
    open();
    object->SetImageCallback(count_image, &handled);
    object->SetEventCallback(count_event, &handled);
    object->EnableEvents(11);
    start();
    EXPECT_EQ(control->starts, 1);
    EXPECT_EQ(control->parameter_reads, 1);
    for (unsigned frame = 1; frame <= 3; ++frame) {
        // Frames are numbered from 1, and each image is given back so the two-image pool never
        // runs dry.
        Test_image* image = control->take_pending();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->image_number, frame);
        EXPECT_EQ(image->exposure_ms, 7u);  // the format came from the control
        // Compares 32 × 16 pixels of two bytes each with the unpacked layout for the same frame.
        EXPECT_EQ(image->bytes(32 * 16 * 2), wire_image(config(), frame, false));
        control->give_back(image);
    }
    EXPECT_TRUE(eventually([&] { return handled.images >= 3 && handled.pending_events >= 3; }));
    EXPECT_GT(object->GetAuxiliaryValueA(), 0.0f);
}

TEST_P(Images, TwoTapImagesArriveInterleavedAndPackedOnEthernet) {
    auto camera_config = config();
    camera_config.taps = 2;
    camera_config.bit_depth = 12;
    open(camera_config);
    start();
    Test_image* image = control->take_pending();
    ASSERT_NE(image, nullptr);
    const bool packed = GetParam().interface_type == 4;
    const auto expected = wire_image(camera_config, 1, packed);
    // Packing turns 1024 bytes into 768: 512 pixels at a byte and a half each.
    EXPECT_EQ(expected.size(), packed ? 32u * 16 * 3 / 2 : 32u * 16 * 2);
    EXPECT_EQ(image->bytes(expected.size()), expected);
}

TEST_P(Images, ActiveHardwareTriggerStartsTriggered) {
    open();
    // An active hardware trigger in the control's state makes Start run StartTriggerCommon instead
    // of StartCommon.
    control->state.hw_trigger_active = 1;
    ASSERT_EQ(object->Start(), 0u);
    EXPECT_EQ(control->trigger_starts, 1);
    EXPECT_EQ(control->starts, 0);
}

TEST_P(Images, TriggeredAcquisitionTakesOneImagePerTrigger) {
    open();
    ASSERT_EQ(object->StartTriggerAcquisition(), 0u);
    EXPECT_EQ(control->trigger_starts, 1);
    write_register(object, reg::TRIGGER_STATE, 1);
    write_register(object, reg::CAMERA_STATE, 2);
    // A single software trigger yields exactly one image, frame 1, with nothing else pending.
    write_register(object, reg::SW_TRIG, 1);
    Test_image* image = control->take_pending();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->image_number, 1u);
    EXPECT_EQ(control->pending_count(), 0u);
    EXPECT_TRUE(object->StopTriggerAcquisition());
}

TEST_P(Images, ImageWithoutFreePoolImageIsDroppedAndCounted) {
    // The pool holds one image; since the test keeps it, every later frame finds no free image and
    // is dropped.
    open(config(), 1);
    object->SetEventCallback(count_event, &handled);
    object->EnableEvents(11);
    start();
    ASSERT_NE(control->take_pending(), nullptr);  // the one image, kept
    EXPECT_TRUE(eventually([&] { return object->GetDroppedFrames() >= 2 && handled.dropped_events >= 2; }));
}

TEST_P(Images, UnplugInTheMiddleOfAnImageGivesThePoolImageBack) {
    open();
    object->SetEventCallback(count_event, &handled);
    object->EnableEvents(11);
    // The pool image taken for the cut-off image must be released exactly once, raise one
    // disconnect and leave nothing pending; Stop still returns 0 afterwards.
    ASSERT_EQ(kx_sim_legacy_camera_unplug_in_next_image(camera, 100), 1);
    start(false);  // the camera may be gone before its reply is read
    EXPECT_TRUE(eventually([&] { return control->releases == 1 && handled.disconnects == 1; }));
    EXPECT_EQ(control->pending_count(), 0u);
    EXPECT_EQ(object->Stop(), 0u);
}

struct Stopper {
    ICameraInterface* object;
    Library_exports* exports;
    bool destroy;
    // done makes the callback act only once; the calls that follow return at once.
    std::atomic<bool> done{false};
};

void stop_from_inside(void*, void* context) {
    auto* stopper = static_cast<Stopper*>(context);
    if (stopper->done) return;
    // Stopping or destroying from inside the image callback must return, and done is set only
    // after it has.
    if (stopper->destroy)
        stopper->exports->destroy_camera_interface(stopper->object);
    else
        stopper->object->Stop();
    stopper->done = true;
}

// The run stopped from its callback raises no pending event after it: a
// listener of a later run would take it for an image that is gone.
TEST_P(Images, StopFromInsideTheImageCallbackReturnsAndThatRunRaisesNothingMore) {
    open();
    object->SetEventCallback(count_event, &handled);
    object->EnableEvents(11);
    Stopper stopper{object, exports.get(), false};
    object->SetImageCallback(stop_from_inside, &stopper);
    start();
    EXPECT_TRUE(eventually([&] { return stopper.done.load(); }));
    EXPECT_EQ(control->stops, 1);

    // A stop from here returns after its run's last event.
    object->SetImageCallback(count_image, &handled);
    start();
    EXPECT_TRUE(eventually([&] { return handled.images >= 2; }));
    ASSERT_EQ(object->Stop(), 0u);
    // After Stop, every pending event matches a delivered image, so the first run left no stray
    // pending event behind.
    EXPECT_EQ(handled.pending_events, handled.images);
}

TEST_P(Images, DestroyFromInsideTheImageCallbackReturns) {
    open();
    Stopper stopper{object, exports.get(), true};
    object->SetImageCallback(stop_from_inside, &stopper);
    objects.clear();  // the callback frees it
    start(false);     // from the camera's start on, the object may be gone
    EXPECT_TRUE(eventually([&] { return stopper.done.load(); }));
    // Clearing object makes TearDown skip calling Stop on the object the callback has already
    // freed.
    object = nullptr;
}

TEST_P(Images, StopAndStartCyclesEachDeliverFromFrameOne) {
    open();
    for (int cycle = 0; cycle < 20; ++cycle) {
        start();
        Test_image* image = control->take_pending();
        ASSERT_NE(image, nullptr) << cycle;
        EXPECT_EQ(image->image_number, 1u) << cycle;
        control->give_back(image);
        ASSERT_EQ(object->Stop(), 0u);
        // After each Stop, the camera state is reset and any leftover pending images are drained
        // with no wait, so the next cycle's first pending image is its own frame 1.
        write_register(object, reg::CAMERA_STATE, 0);
        while (Test_image* left = control->take_pending(std::chrono::milliseconds(0))) control->give_back(left);
    }
    EXPECT_EQ(control->starts, 20);
}

INSTANTIATE_TEST_SUITE_P(Libraries, Images, ::testing::ValuesIn(library_cases), library_name);

}  // namespace
