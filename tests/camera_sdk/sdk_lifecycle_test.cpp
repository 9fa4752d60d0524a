// Opening and closing the SDK and cameras, the last error of each thread.
#include "scripted_fixture.h"

#include "tests/support/log_capture.h"

#include <cstring>
#include <functional>
#include <regex>

// Opening and closing may repeat in any order here. A second open succeeds without undoing the
// first, and a close with nothing open still returns 0, so the SDK can be opened again after a
// double close.
TEST(SdkLifecycle, OpensClosesAndOpensAgain)
{
    scripted_reset();
    EXPECT_EQ(kx_camera_open_sdk(), 0);
    // A successful open sets the text "no error", while a thread that has made no call at all
    // reads an empty string (see EachThreadKeepsItsOwn).
    EXPECT_STREQ(kx_camera_get_last_error(), "no error");
    EXPECT_EQ(kx_camera_open_sdk(), 0);  // a second open keeps the binding
    EXPECT_EQ(kx_camera_close_sdk(), 0);
    EXPECT_EQ(kx_camera_close_sdk(), 0);  // nothing open: nothing to do
    EXPECT_EQ(kx_camera_open_sdk(), 0);
    EXPECT_EQ(kx_camera_close_sdk(), 0);
}

// Discovery on a closed SDK fails with 1 and leaves the caller's buffer as it was.
TEST(SdkLifecycle, CallsWhileClosedNeverReachTheDeviceManager)
{
    scripted_reset();
    char serials[64] = "untouched";
    EXPECT_EQ(kx_camera_discover_available_cameras(serials, sizeof serials), 1);
    // The preset text shows that nothing was written, not even an empty string, before the
    // failure.
    EXPECT_STREQ(serials, "untouched");
    EXPECT_EQ(kx_camera_open_camera("SN001", nullptr), 1003);
}

// The last-error text is kept per thread. A new thread reads an empty string, and a failure on
// this thread is not overwritten by the worker thread's successful open, which sets "no error" for
// the worker only.
TEST(LastError, EachThreadKeepsItsOwn)
{
    std::string fresh_thread_text;
    std::thread([&] { fresh_thread_text = kx_camera_get_last_error(); }).join();
    EXPECT_EQ(fresh_thread_text, "");

    // A null camera fails even though no SDK session is open, and the text it sets is the one
    // checked after the worker thread joins.
    EXPECT_EQ(kx_camera_arm(nullptr, 1), 1003);
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Invalid parameter");
    std::string other;
    std::thread([&] {
        // The worker resets the scripted module and opens its own session, then closes it again so
        // no SDK session stays open after the test.
        scripted_reset();
        kx_camera_open_sdk();
        other = kx_camera_get_last_error();
        kx_camera_close_sdk();
    }).join();
    EXPECT_EQ(other, "no error");
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Invalid parameter");
}

using CameraLifecycle = ScriptedCamera;

// After close_camera the handle is stale. Every call with it, a second close included, answers
// 1003 and sends dev1 nothing, so the handle is rejected before the device is reached.
TEST_F(CameraLifecycle, ClosedHandleAnswersInvalidParameter)
{
    ASSERT_EQ(kx_camera_close_camera(camera), 0);
    int width = 0;
    EXPECT_EQ(kx_camera_get_image_width(camera, &width), 1003);
    EXPECT_EQ(kx_camera_close_camera(camera), 1003);
    EXPECT_EQ(kx_camera_arm(camera, 1), 1003);
    EXPECT_TRUE(sent().empty());
}

// Closing the SDK while a camera is armed for 2 frames sends that camera "stop" and closes its
// device. Afterwards its old handle is no longer accepted.
TEST_F(CameraLifecycle, CloseSdkClosesCamerasStillOpen)
{
    ASSERT_EQ(kx_camera_arm(camera, 2), 0);
    ASSERT_EQ(kx_camera_close_sdk(), 0);
    EXPECT_EQ(scripted_open_devices(), 0);
    auto commands = sent();
    // Only the presence of "stop" is checked, not its position or count among the commands sent.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "stop"), commands.end());
    int armed = 0;
    EXPECT_EQ(kx_camera_get_is_armed(camera, &armed), 1003);
}

// SetUp cleared the log after its own open, so the test closes the camera and clears again. This
// lets it see a fresh open by serial number send exactly "stop" and then "discover", in that
// order.
TEST_F(CameraLifecycle, OpenReadsFeaturesAndStopsTheCamera)
{
    void* second = nullptr;
    ASSERT_EQ(kx_camera_close_camera(camera), 0);
    forget_sent();
    ASSERT_EQ(kx_camera_open_camera("SN001", &second), 0);
    EXPECT_EQ(sent(), (std::vector<std::string>{"stop", "discover"}));
    ASSERT_EQ(kx_camera_close_camera(second), 0);
}

// Each case breaks one argument while the others stay valid, so its 1003 and last-error text can
// come only from that argument. Afterwards the test checks three things: no handle was written, no
// command reached dev1, and the fixture's device is still the only one open.
TEST_F(CameraLifecycle, InvalidArgumentsOfOpenArmAndFramesSendNothing)
{
    int i = 0;
    void* handle = nullptr;
    char text[64];
    unsigned short* image = nullptr;
    unsigned char* metadata = nullptr;
    kx_camera_frame_available_callback callback = nullptr;
    struct Case {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"discover into null", [&] { return kx_camera_discover_available_cameras(nullptr, 10); }},
        {"discover size 0", [&] { return kx_camera_discover_available_cameras(text, 0); }},
        {"discover size -1", [&] { return kx_camera_discover_available_cameras(text, -1); }},
        {"open null serial", [&] { return kx_camera_open_camera(nullptr, &handle); }},
        {"open into null", [&] { return kx_camera_open_camera("SN001", nullptr); }},
        {"close null", [&] { return kx_camera_close_camera(nullptr); }},
        {"close stale handle", [&] { return kx_camera_close_camera(&i); }},
        {"arm null", [&] { return kx_camera_arm(nullptr, 1); }},
        {"arm 0 frames", [&] { return kx_camera_arm(camera, 0); }},
        {"arm -1 frames", [&] { return kx_camera_arm(camera, -1); }},
        {"disarm null", [&] { return kx_camera_disarm(nullptr); }},
        {"trigger null", [&] { return kx_camera_issue_software_trigger(nullptr); }},
        {"is armed of null", [&] { return kx_camera_get_is_armed(nullptr, &i); }},
        {"is armed into null", [&] { return kx_camera_get_is_armed(camera, nullptr); }},
        {"poll null camera", [&] { return kx_camera_get_pending_frame_or_null(nullptr, &image, &i, &metadata, &i); }},
        {"poll null image", [&] { return kx_camera_get_pending_frame_or_null(camera, nullptr, &i, &metadata, &i); }},
        {"poll null count", [&] { return kx_camera_get_pending_frame_or_null(camera, &image, nullptr, &metadata, &i); }},
        {"poll null metadata", [&] { return kx_camera_get_pending_frame_or_null(camera, &image, &i, nullptr, &i); }},
        {"poll null size", [&] { return kx_camera_get_pending_frame_or_null(camera, &image, &i, &metadata, nullptr); }},
        {"set callback of null", [&] { return kx_camera_set_frame_available_callback(nullptr, nullptr, nullptr); }},
        {"get callback of null", [&] { return kx_camera_get_frame_available_callback(nullptr, &callback); }},
        {"get callback into null", [&] { return kx_camera_get_frame_available_callback(camera, nullptr); }},
        {"poll time-out of null", [&] { return kx_camera_get_image_poll_timeout(nullptr, &i); }},
        {"poll time-out into null", [&] { return kx_camera_get_image_poll_timeout(camera, nullptr); }},
        {"set poll time-out of null", [&] { return kx_camera_set_image_poll_timeout(nullptr, 10); }},
        {"overrides of null", [&] { return _set_image_size_overrides(nullptr, 16, 8); }},
        {"override width 0", [&] { return _set_image_size_overrides(camera, 0, 8); }},
        {"override height -1", [&] { return _set_image_size_overrides(camera, 16, -1); }},
        {"internal command null command", [&] { return _internal_command(camera, nullptr, text, sizeof text); }},
        {"internal command size -1", [&] { return _internal_command(camera, "exp", text, -1); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), 1003) << c.what;
        EXPECT_STREQ(kx_camera_get_last_error(), "error - Invalid parameter") << c.what;
    }
    // Even the failed "open null serial" case must leave its output pointer untouched.
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(scripted_open_devices(), 1);
}

// A serial can be opened only after discovery. Before it, a known serial answers 1002
// "Unsupported"; after it, an unknown serial still answers 1002. Once the discovered device is
// removed, its serial no longer answers 1002 but 9 "Failed to open device".
TEST(CameraOpen, BySerialNumberUnknownValidAndUnplugged)
{
    // Serial numbers no other test uses: the map of serial numbers lives as long as the process.
    scripted_reset();
    script_standard_camera();
    // The global sernum reply is replaced by a serial only this test uses, so what discovery
    // learns here cannot match a serial other tests rely on.
    scripted_set_reply("sernum", "SN-OPEN-1");
    scripted_add_device("dev-open");
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    void* camera = nullptr;
    EXPECT_EQ(kx_camera_open_camera("SN-OPEN-1", &camera), 1002);  // not discovered yet
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Unsupported");
    char serials[64];
    ASSERT_EQ(kx_camera_discover_available_cameras(serials, sizeof serials), 0);
    EXPECT_EQ(kx_camera_open_camera("SN-OPEN-2", &camera), 1002);
    ASSERT_EQ(kx_camera_open_camera("SN-OPEN-1", &camera), 0);
    ASSERT_EQ(kx_camera_close_camera(camera), 0);

    scripted_remove_device("dev-open");  // unplugged
    EXPECT_EQ(kx_camera_open_camera("SN-OPEN-1", &camera), 9);
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Failed to open device");
    EXPECT_EQ(kx_camera_close_sdk(), 0);
}

// Serials are listed space-separated, in the order the devices were added. dev1 answers the global
// SN001 reply, dev2 its own reply, and dev3, whose reply is empty, is listed under its device id.
TEST(Discovery, SerialNumbersInDeviceOrder)
{
    scripted_reset();
    script_standard_camera();
    scripted_add_device("dev1");
    scripted_add_device("dev2");
    scripted_add_device("dev3");
    scripted_set_device_reply("dev2", "sernum", "SN002");
    scripted_set_device_reply("dev3", "sernum", "");  // listed under its device id
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    char serials[64];
    ASSERT_EQ(kx_camera_discover_available_cameras(serials, sizeof serials), 0);
    EXPECT_STREQ(serials, "SN001 SN002 dev3");

    // Exactly as long as the list, without room for its NUL.
    char exact[16];
    std::memset(exact, 'x', sizeof exact);
    // "SN001 SN002 dev3" is 5+1+5+1+4 = 16 characters. A 16-byte buffer therefore holds every
    // character but not the terminating NUL and must fail with 1001, while 17 bytes succeed.
    ASSERT_EQ(std::strlen("SN001 SN002 dev3"), sizeof exact);
    EXPECT_EQ(kx_camera_discover_available_cameras(exact, sizeof exact), 1001);
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Insufficient buffer size");
    char fits[17];
    EXPECT_EQ(kx_camera_discover_available_cameras(fits, sizeof fits), 0);
    EXPECT_EQ(kx_camera_discover_available_cameras(nullptr, 10), 1003);
    EXPECT_EQ(kx_camera_discover_available_cameras(fits, 0), 1003);
    EXPECT_EQ(kx_camera_close_sdk(), 0);
}

// With no device added, discovery still succeeds and overwrites the old text "junk" with an empty
// string.
TEST(Discovery, NoCameraGivesAnEmptyList)
{
    scripted_reset();
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    char serials[8] = "junk";
    EXPECT_EQ(kx_camera_discover_available_cameras(serials, sizeof serials), 0);
    EXPECT_STREQ(serials, "");
    EXPECT_EQ(kx_camera_close_sdk(), 0);
}

// The fixture's camera is already open, yet discovery lists SN001 without sending dev1 any
// command.
TEST_F(CameraLifecycle, DiscoveryDoesNotReopenAnOpenCamera)
{
    char serials[64];
    ASSERT_EQ(kx_camera_discover_available_cameras(serials, sizeof serials), 0);
    EXPECT_STREQ(serials, "SN001");
    EXPECT_TRUE(sent().empty());  // the open camera was not asked again
}

TEST_F(CameraLifecycle, LogLinesCarryTheseTexts)
{
    Log_capture log;
    // The scripted reply "Invalid command" makes the raw command fail with 1005. That failure is
    // what produces the four "bogus" log lines expected below.
    scripted_set_reply("bogus", "Invalid command");
    char reply[64];
    ASSERT_EQ(_internal_command(camera, "bogus", reply, sizeof reply), 1005);
    // Arm, disarm, close and the second open_sdk run only for the lines they log; ASSERT stops the
    // test early if one of them fails.
    ASSERT_EQ(kx_camera_arm(camera, 1), 0);
    ASSERT_EQ(kx_camera_disarm(camera), 0);
    ASSERT_EQ(kx_camera_close_camera(camera), 0);
    ASSERT_EQ(kx_camera_open_sdk(), 0);

    auto texts = log.texts_of("KEXON_ORU_CAMERA_SDK");
    for (const char* line : {
             " input : bogus!",
             "Enter send_get_command_internal()with command 'bogus'",
             "Sending command 'bogus' returns response 'Invalid command'",
             "Sending command 'bogus' failed with error message 'Invalid command'",
             "Error occurred when trying to get bogus",
             "Enter arm camera",
             "arm: image_width 64 = ",
             "arm: image_height 32 = ",
             "Call sdk 'arm' size = 20480",
             "Leaving kx_camera_open_sdk",
         })
        EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;
    // Handles and buffers as "%x" writes them: hexadecimal digits only.
    for (const char* pattern : {
             "Call sdk 'arm' memory buffer pointer = [0-9a-f]+",
             "Before 'stop' camera handle = [0-9a-f]+",
             "Close camera handle [0-9a-f]+",
         }) {
        // regex_match needs the whole line to match, so a "0x" prefix or uppercase digits in a
        // logged handle or pointer fail the check.
        std::regex expression(pattern);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                [&](const std::string& text) { return std::regex_match(text, expression); }))
            << pattern;
    }
}
