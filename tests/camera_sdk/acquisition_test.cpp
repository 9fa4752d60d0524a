// Arming, frame delivery by callback and by polling, disarm and close in every order.
#include "scripted_fixture.h"

#include <algorithm>
#include <atomic>
#include <cstring>

using Arming = ScriptedCamera;

// Status codes match the table in error_texts_test: 1003 is Invalid parameter, 1004 Invalid
// operation and 1005 Firmware command. A second arm is refused with 1004, but the first arm stays
// in force, so the camera reports armed until the disarm.
TEST_F(Arming, SecondArmIsAnInvalidOperation)
{
    ASSERT_EQ(kx_camera_arm(camera, 2), 0);
    EXPECT_EQ(kx_camera_arm(camera, 2), 1004);
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Invalid operation");
    int armed = 0;
    ASSERT_EQ(kx_camera_get_is_armed(camera, &armed), 0);
    EXPECT_EQ(armed, 1);
    EXPECT_EQ(kx_camera_disarm(camera), 0);
    ASSERT_EQ(kx_camera_get_is_armed(camera, &armed), 0);
    EXPECT_EQ(armed, 0);
}

TEST_F(Arming, ArmReadsGeometryThenSendsMetadataAndArm)
{
    ASSERT_EQ(kx_camera_arm(camera, 3), 0);
    // The command list is compared whole and in order. Arm reads width, height, bit depth and
    // color, then sends the image size and then the arm command, so any added or reordered command
    // fails here.
    EXPECT_EQ(sent(), (std::vector<std::string>{"image_width", "image_height", "pixel_bit_depth", "color",
                                                "dev_image_size", "arm"}));
    EXPECT_EQ(kx_camera_disarm(camera), 0);
}

TEST_F(Arming, CallbackChangeWhileArmedKeepsTheOldCallback)
{
    Frame_sink sink;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Frame_sink::deliver, &sink), 0);
    ASSERT_EQ(kx_camera_arm(camera, 2), 0);
    // While the camera is armed, the callback can be neither swapped nor cleared (1004). The
    // refused call leaves the old function in place, and after the disarm the same clearing call
    // succeeds.
    EXPECT_EQ(kx_camera_set_frame_available_callback(camera, nullptr, nullptr), 1004);
    kx_camera_frame_available_callback current = nullptr;
    ASSERT_EQ(kx_camera_get_frame_available_callback(camera, &current), 0);
    EXPECT_EQ(current, &Frame_sink::deliver);
    EXPECT_EQ(kx_camera_disarm(camera), 0);
    EXPECT_EQ(kx_camera_set_frame_available_callback(camera, nullptr, nullptr), 0);
}

TEST_F(Arming, DisarmOfANeverArmedCameraSendsStop)
{
    // A disarm without an arm is not an error: it returns 0 and still sends exactly one stop
    // command.
    EXPECT_EQ(kx_camera_disarm(camera), 0);
    EXPECT_EQ(sent(), (std::vector<std::string>{"stop"}));
}

TEST_F(Arming, FailedArmReplyLeavesTheCameraStopped)
{
    // The "Camera Running" reply makes arm fail with 1005. The last error carries the camera's own
    // text rather than the table's "Firmware command".
    scripted_set_reply("arm", "Camera Running");
    EXPECT_EQ(kx_camera_arm(camera, 2), 1005);
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Camera Running");
    // armed starts at 1, so a call that failed to write it would be caught.
    int armed = 1;
    ASSERT_EQ(kx_camera_get_is_armed(camera, &armed), 0);
    EXPECT_EQ(armed, 0);
    auto commands = sent();
    ASSERT_FALSE(commands.empty());
    // After the failed arm, stop is the last command sent. Restoring the "Success" reply then lets
    // a new arm go through, so the failure leaves nothing that blocks a retry.
    EXPECT_EQ(commands.back(), "stop");
    scripted_set_reply("arm", "Success");
    EXPECT_EQ(kx_camera_arm(camera, 2), 0);
    EXPECT_EQ(kx_camera_disarm(camera), 0);
}

TEST_F(Arming, SizesThatGiveNoSlotOrOverflowAreRefused)
{
    // Width and height are the camera's string replies. With two-byte pixels and 16384 bytes of
    // tag room, 65536 x 65536 is 8 GiB for one slot. 2048 x 2048 gives 8,404,992-byte slots, and
    // 256 of them make 2,151,677,952 bytes, past 2,147,483,647. 46341 x 46341 is 2,147,488,281
    // pixels, past 31 bits. Zero and negative sizes give no slot at all.
    struct Case {
        const char* width;
        const char* height;
        int frames;
    } refused[] = {
        {"0", "32", 1},
        {"64", "-1", 1},
        {"65536", "65536", 1},
        {"2048", "2048", 256},
        {"46341", "46341", 1},
    };
    for (const auto& c : refused) {
        scripted_set_reply("image_width", c.width);
        scripted_set_reply("image_height", c.height);
        // Clearing the record first means the check below sees only this attempt's commands: a
        // refused arm must never send the arm command.
        forget_sent();
        EXPECT_EQ(kx_camera_arm(camera, c.frames), 1003) << c.width << " x " << c.height << " x " << c.frames;
        auto commands = sent();
        EXPECT_EQ(std::find(commands.begin(), commands.end(), "arm"), commands.end());
    }
    // A frame count of zero is refused with the same 1003.
    EXPECT_EQ(kx_camera_arm(camera, 0), 1003);
}

// Frames are cut by the camera's image size: overrides must name that size.
TEST_F(Arming, OverridesOfTheCamerasSizeTellTheDeviceModuleOthersAreRefused)
{
    // A zero dimension or a null camera is refused at once. The mismatching sizes further down are
    // accepted here and refused only when arm runs.
    EXPECT_EQ(_set_image_size_overrides(camera, 0, 10), 1003);
    EXPECT_EQ(_set_image_size_overrides(nullptr, 10, 10), 1003);
    ASSERT_EQ(_set_image_size_overrides(camera, 64, 32), 0);
    ASSERT_EQ(kx_camera_arm(camera, 1), 0);
    // With an override in force, arm skips the bit depth and color queries and sends
    // dev_bytes_per_frame before the image size.
    EXPECT_EQ(sent(), (std::vector<std::string>{"image_width", "image_height", "dev_bytes_per_frame",
                                                "dev_image_size", "arm"}));
    EXPECT_EQ(kx_camera_disarm(camera), 0);
    // 64 x 32 is the camera's own size, the one the delivery tests receive. Each other size fails
    // at arm with 1003 after only the two size queries, so nothing is sent to the device.
    for (auto [width, height] : {std::pair{16, 8}, std::pair{256, 256}, std::pair{65536, 65536}}) {
        forget_sent();
        ASSERT_EQ(_set_image_size_overrides(camera, width, height), 0);
        EXPECT_EQ(kx_camera_arm(camera, 1), 1003) << width << " x " << height;
        EXPECT_STREQ(kx_camera_get_last_error(), "error - Invalid parameter");
        EXPECT_EQ(sent(), (std::vector<std::string>{"image_width", "image_height"})) << width << " x " << height;
    }
}

TEST_F(Arming, RepeatedArmsOfOneSizeKeepTheirBufferAndANewSizeTakesAnother)
{
    // The address of the first frame slot, which is the buffer's start.
    auto first_slot = [&] {
        unsigned short* image = nullptr;
        unsigned char* metadata = nullptr;
        int count = 0, size = 0;
        // Pushes a tagged frame, polls it without a callback and disarms, so each call leaves the
        // camera ready for the next arm. The metadata pointer marks the slot's start because the
        // tag block heads the slot.
        EXPECT_EQ(scripted_push_frame("dev1", 1, 0), 0);
        EXPECT_EQ(kx_camera_get_pending_frame_or_null(camera, &image, &count, &metadata, &size), 0);
        EXPECT_EQ(kx_camera_disarm(camera), 0);
        return metadata;
    };
    ASSERT_EQ(kx_camera_arm(camera, 2), 0);
    unsigned char* buffer = first_slot();
    ASSERT_NE(buffer, nullptr);
    // Arming again with 2 frames keeps the same buffer. Asking for 3 frames needs a buffer of
    // another size, so the first slot's address changes.
    ASSERT_EQ(kx_camera_arm(camera, 2), 0);
    EXPECT_EQ(first_slot(), buffer);
    ASSERT_EQ(kx_camera_arm(camera, 3), 0);
    EXPECT_NE(first_slot(), buffer);
}

using FrameDelivery = ScriptedCamera;

// Four slots serve ten frames, so slots are reused. Frame n is seeded with 100 x n, and pixel p
// holds seed + p as an unsigned short: frame 3, pixel 5 is 305. Each frame is 64 x 32 = 2048
// pixels after a 32-byte tag block.
TEST_F(FrameDelivery, CallbackGetsExactPixelsCountsInOrderAndMetadata)
{
    Frame_sink sink;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Frame_sink::deliver, &sink), 0);
    ASSERT_EQ(kx_camera_arm(camera, 4), 0);
    // The wait before each push needs count >= frame - 1, so every earlier frame is delivered
    // first and at most one frame is pending.
    for (unsigned frame = 1; frame <= 10; ++frame) {
        // Never more frames in flight than slots.
        ASSERT_TRUE(eventually([&] { return sink.count() + 1 >= frame; }));
        ASSERT_EQ(scripted_push_frame("dev1", frame, static_cast<unsigned short>(100 * frame)), 0);
    }
    ASSERT_TRUE(eventually([&] { return sink.count() == 10; }));
    ASSERT_EQ(kx_camera_disarm(camera), 0);
    for (int i = 0; i < 10; ++i) {
        const auto& frame = sink.frames[i];
        EXPECT_EQ(frame.camera, camera);
        EXPECT_EQ(frame.frame_count, i + 1);
        EXPECT_EQ(frame.metadata_size, 32);
        EXPECT_EQ(frame.image_offset, 32);
        ASSERT_EQ(frame.pixels.size(), 64u * 32);
        for (std::size_t p = 0; p < frame.pixels.size(); ++p)
            ASSERT_EQ(frame.pixels[p], static_cast<unsigned short>(100 * (i + 1) + p)) << "frame " << i << " pixel " << p;
    }
}

TEST_F(FrameDelivery, NoCallbackAfterDisarmReturns)
{
    Frame_sink sink;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Frame_sink::deliver, &sink), 0);
    ASSERT_EQ(kx_camera_arm(camera, 4), 0);
    ASSERT_EQ(scripted_push_frame("dev1", 1, 0), 0);
    ASSERT_TRUE(eventually([&] { return sink.count() == 1; }));
    ASSERT_EQ(kx_camera_disarm(camera), 0);
    // The count is taken after the disarm, so any later delivery would show as a difference.
    std::size_t delivered = sink.count();
    // The disarm joined the acquisition thread: nobody waits for the frame pushed now.
    ASSERT_EQ(scripted_push_frame("dev1", 2, 0), 0);
    // With no waiter, frame 2 stays queued on the device. One ready frame and an unchanged count
    // show that nothing read it.
    EXPECT_EQ(scripted_frame_waiters("dev1"), 0);
    EXPECT_EQ(scripted_ready_frames("dev1"), 1) << "a frame was taken after the disarm";
    EXPECT_EQ(sink.count(), delivered);
}

// 2048 pixels of value 7 make 4096 bytes with no tag block. The whole frame is then the image:
// count 0, no metadata, and pixels equal to the input.
TEST_F(FrameDelivery, FrameWithoutTagBlockIsTheImage)
{
    Frame_sink sink;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Frame_sink::deliver, &sink), 0);
    ASSERT_EQ(kx_camera_arm(camera, 2), 0);
    std::vector<unsigned short> raw(64 * 32, 7);
    ASSERT_EQ(scripted_push_raw_frame("dev1", raw.data(), static_cast<int>(raw.size() * 2)), 0);
    ASSERT_TRUE(eventually([&] { return sink.count() == 1; }));
    ASSERT_EQ(kx_camera_disarm(camera), 0);
    EXPECT_EQ(sink.frames[0].frame_count, 0);
    EXPECT_EQ(sink.frames[0].metadata_size, 0);
    EXPECT_EQ(sink.frames[0].pixels, raw);
}

TEST_F(FrameDelivery, PollingWithAndWithoutFrames)
{
    // The outputs start as the non-null value 1 and as -1, so the empty poll is seen to overwrite
    // each with null or 0.
    unsigned short* image = reinterpret_cast<unsigned short*>(1);
    int count = -1, size = -1;
    unsigned char* metadata = reinterpret_cast<unsigned char*>(1);
    ASSERT_EQ(kx_camera_set_image_poll_timeout(camera, 10), 0);
    int timeout = 0;
    ASSERT_EQ(kx_camera_get_image_poll_timeout(camera, &timeout), 0);
    EXPECT_EQ(timeout, 10);
    ASSERT_EQ(kx_camera_arm(camera, 2), 0);
    ASSERT_EQ(kx_camera_get_pending_frame_or_null(camera, &image, &count, &metadata, &size), 0);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(metadata, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(size, 0);

    // Frame 5 is seeded with 1000, so its first pixel is 1000 and its last is 1000 + 2047 = 3047.
    // The poll repeats until a frame comes back, because delivery runs on another thread.
    ASSERT_EQ(scripted_push_frame("dev1", 5, 1000), 0);
    ASSERT_TRUE(eventually([&] {
        return kx_camera_get_pending_frame_or_null(camera, &image, &count, &metadata, &size) == 0 && image;
    }));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(size, 32);
    EXPECT_EQ(image[0], 1000);
    EXPECT_EQ(image[64 * 32 - 1], static_cast<unsigned short>(1000 + 64 * 32 - 1));
    // A null image pointer is an invalid parameter.
    EXPECT_EQ(kx_camera_get_pending_frame_or_null(camera, nullptr, &count, &metadata, &size), 1003);
    ASSERT_EQ(kx_camera_disarm(camera), 0);
}

// Polling is refused with 1004 whenever a callback is set, even before any arm.
TEST_F(FrameDelivery, PollingWhileACallbackIsSetIsAnInvalidOperation)
{
    Frame_sink sink;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Frame_sink::deliver, &sink), 0);
    unsigned short* image;
    int count, size;
    unsigned char* metadata;
    EXPECT_EQ(kx_camera_get_pending_frame_or_null(camera, &image, &count, &metadata, &size), 1004);
}

TEST_F(FrameDelivery, PersistentWaitErrorBacksOffInsteadOfSpinning)
{
    Frame_sink sink;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Frame_sink::deliver, &sink), 0);
    ASSERT_EQ(kx_camera_arm(camera, 2), 0);
    auto start = std::chrono::steady_clock::now();
    // From here on the device's frame waits fail. before is read after this, so only the failing
    // retries are counted.
    scripted_fail_frame_waits(13);
    int before = scripted_frame_waits("dev1");
    // Failed waits are retried after 1, 2, 4, ... ms: nine more take at least 1 + 2 + ... + 64 ms,
    // where a spinning loop takes microseconds.
    bool retried = eventually([&] { return scripted_frame_waits("dev1") >= before + 9; });
    auto elapsed = std::chrono::steady_clock::now() - start;
    // Waits succeed again before the disarm.
    scripted_fail_frame_waits(0);
    EXPECT_TRUE(retried);
    EXPECT_GE(elapsed, std::chrono::milliseconds(127));
    EXPECT_EQ(kx_camera_disarm(camera), 0);
}

TEST_F(FrameDelivery, MeasuredFrameRateCountsDeliveredFrames)
{
    // With keep_pixels off, the sink only counts frames.
    Frame_sink sink;
    sink.keep_pixels = false;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Frame_sink::deliver, &sink), 0);
    ASSERT_EQ(kx_camera_arm(camera, 4), 0);
    sink.stream_from("dev1");
    double rate = -1;
    // The rate is measured over windows of a second.
    EXPECT_TRUE(eventually([&] { return kx_camera_get_measured_frame_rate(camera, &rate) == 0 && rate > 0; }));
    EXPECT_EQ(kx_camera_get_measured_frame_rate(camera, nullptr), 1003);
    EXPECT_EQ(kx_camera_disarm(camera), 0);
}

using DisarmAndClose = ScriptedCamera;

// Closing an armed camera disarms it first: stop is the last command sent, and every device is
// released.
TEST_F(DisarmAndClose, CloseWhileArmedDisarmsFirst)
{
    Frame_sink sink;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Frame_sink::deliver, &sink), 0);
    ASSERT_EQ(kx_camera_arm(camera, 2), 0);
    ASSERT_EQ(kx_camera_close_camera(camera), 0);
    auto commands = sent();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "stop");
    EXPECT_EQ(scripted_open_devices(), 0);
}

TEST_F(DisarmAndClose, DisarmFromInsideTheCallback)
{
    Frame_sink sink;
    std::atomic<int> disarm_status{-1};
    // The callback disarms its own camera from the acquisition thread. If that call never
    // returned, disarm_status would stay -1 and the wait would fail.
    sink.on_frame = [&](void* from) { disarm_status = kx_camera_disarm(from); };
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Frame_sink::deliver, &sink), 0);
    ASSERT_EQ(kx_camera_arm(camera, 2), 0);
    ASSERT_EQ(scripted_push_frame("dev1", 1, 0), 0);
    ASSERT_TRUE(eventually([&] { return disarm_status != -1; }));
    EXPECT_EQ(disarm_status, 0);
    int armed = 1;
    ASSERT_EQ(kx_camera_get_is_armed(camera, &armed), 0);
    EXPECT_EQ(armed, 0);
    // And it can be armed again.
    sink.on_frame = nullptr;
    ASSERT_EQ(kx_camera_arm(camera, 2), 0);
    ASSERT_EQ(scripted_push_frame("dev1", 2, 0), 0);
    // The count reaches 2 because the frame that triggered the disarm was delivered too.
    ASSERT_TRUE(eventually([&] { return sink.count() == 2; }));
    EXPECT_EQ(kx_camera_disarm(camera), 0);
}

TEST_F(DisarmAndClose, CloseFromInsideTheCallback)
{
    Frame_sink sink;
    std::atomic<int> close_status{-1};
    // Closing from inside the callback also returns 0. Device release is waited for, since it can
    // finish after the callback returns.
    sink.on_frame = [&](void* from) { close_status = kx_camera_close_camera(from); };
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Frame_sink::deliver, &sink), 0);
    ASSERT_EQ(kx_camera_arm(camera, 2), 0);
    ASSERT_EQ(scripted_push_frame("dev1", 1, 0), 0);
    ASSERT_TRUE(eventually([&] { return close_status != -1; }));
    EXPECT_EQ(close_status, 0);
    ASSERT_TRUE(eventually([&] { return scripted_open_devices() == 0; }));
}

// The callback's own thread runs inside the SDK: the close waits for every
// other call, not for the one it is made from.
TEST_F(DisarmAndClose, CloseSdkFromInsideTheCallback)
{
    Frame_sink sink;
    std::atomic<int> close_status{-1};
    sink.on_frame = [&](void*) { close_status = kx_camera_close_sdk(); };
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Frame_sink::deliver, &sink), 0);
    ASSERT_EQ(kx_camera_arm(camera, 2), 0);
    ASSERT_EQ(scripted_push_frame("dev1", 1, 0), 0);
    ASSERT_TRUE(eventually([&] { return close_status != -1; }));
    EXPECT_EQ(close_status, 0);
    int armed = 0;
    // Once close_sdk has run, the old handle is refused as an invalid parameter.
    EXPECT_EQ(kx_camera_get_is_armed(camera, &armed), KX_CAMERA_INVALID_PARAMETER);
    ASSERT_TRUE(eventually([&] { return scripted_open_devices() == 0; }));
    // And the SDK opens again.
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    char serials[64];
    EXPECT_EQ(kx_camera_discover_available_cameras(serials, sizeof serials), 0);
    EXPECT_STREQ(serials, "SN001");
}

TEST(DisarmAcrossCameras, CallbackOfOneDisarmsTheOtherWithoutDeadlock)
{
    // This test builds its own setup without the fixture: two devices, the second answering SN002,
    // both discovered before being opened.
    scripted_reset();
    script_standard_camera();
    scripted_add_device("dev1");
    scripted_add_device("dev2");
    scripted_set_device_reply("dev2", "sernum", "SN002");
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    char serials[64];
    ASSERT_EQ(kx_camera_discover_available_cameras(serials, sizeof serials), 0);
    void *first = nullptr, *second = nullptr;
    ASSERT_EQ(kx_camera_open_camera("SN001", &first), 0);
    ASSERT_EQ(kx_camera_open_camera("SN002", &second), 0);

    Frame_sink first_sink, second_sink;
    std::atomic<int> disarmed_second{-1}, disarmed_first{-1};
    // Each callback disarms the other camera at most once, guarded by the -1 check, while both
    // acquisition threads deliver.
    first_sink.on_frame = [&](void*) {
        if (disarmed_second == -1)
            disarmed_second = kx_camera_disarm(second);
    };
    second_sink.on_frame = [&](void*) {
        if (disarmed_first == -1)
            disarmed_first = kx_camera_disarm(first);
    };
    ASSERT_EQ(kx_camera_set_frame_available_callback(first, Frame_sink::deliver, &first_sink), 0);
    ASSERT_EQ(kx_camera_set_frame_available_callback(second, Frame_sink::deliver, &second_sink), 0);
    ASSERT_EQ(kx_camera_arm(first, 4), 0);
    ASSERT_EQ(kx_camera_arm(second, 4), 0);
    // Both cameras deliver at once: each callback disarms the other camera.
    for (unsigned frame = 1; frame <= 3; ++frame) {
        scripted_push_frame("dev1", frame, 0);
        scripted_push_frame("dev2", frame, 0);
    }
    // Only one disarm has to have returned. close_sdk must then finish both cameras, whatever
    // state they are in, and release every device.
    ASSERT_TRUE(eventually([&] { return disarmed_second != -1 || disarmed_first != -1; }));
    EXPECT_EQ(kx_camera_close_sdk(), 0);
    EXPECT_EQ(scripted_open_devices(), 0);
}

// Each cycle opens, arms, delivers one frame, disarms and closes, then checks that no device is
// left open. A leak therefore shows in the cycle where it happens.
TEST(Cycles, HundredOpenArmDisarmCloseCyclesReleaseEverything)
{
    scripted_reset();
    script_standard_camera();
    scripted_add_device("dev1");
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    char serials[64];
    ASSERT_EQ(kx_camera_discover_available_cameras(serials, sizeof serials), 0);
    for (int cycle = 0; cycle < 100; ++cycle) {
        void* camera = nullptr;
        Frame_sink sink;
        ASSERT_EQ(kx_camera_open_camera("SN001", &camera), 0) << cycle;
        ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Frame_sink::deliver, &sink), 0);
        ASSERT_EQ(kx_camera_arm(camera, 2), 0) << cycle;
        ASSERT_EQ(scripted_push_frame("dev1", 1, 0), 0);
        ASSERT_TRUE(eventually([&] { return sink.count() == 1; }));
        ASSERT_EQ(kx_camera_disarm(camera), 0);
        ASSERT_EQ(kx_camera_close_camera(camera), 0);
        ASSERT_EQ(scripted_open_devices(), 0);
    }
    EXPECT_EQ(kx_camera_close_sdk(), 0);
}
