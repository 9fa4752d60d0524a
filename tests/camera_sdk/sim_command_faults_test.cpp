// Commands the simulated camera leaves unanswered, answers late or can no
// longer take: each call answers a failure, and the camera stays usable.
#include "sim_stack.h"

#include "kx_module_interface.h"
#include "tests/support/named_case.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

// A reply that never comes fails its call with 13 once the time-out passes.
// When it comes after all, before the next command, it is discarded: the next
// command gets its own answer, and the camera goes on.
TEST_F(SimulatedStack, UnansweredCommandFailsAndItsLateReplyIsDiscarded)
{
    Simulated_camera simulated(small_camera("FLT-ID-1", "FLT-SN-1"));
    void* camera = plug_and_open(simulated, "FLT-SN-1");
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(kx_camera_set_exposure_time(camera, 3000), 0);
    ASSERT_TRUE(kx_sim_camera_withhold_reply(simulated.camera, "exp", 1));
    long long exposure = 0;
    EXPECT_EQ(kx_camera_get_exposure_time(camera, &exposure), KX_ERROR_COMMUNICATION);
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Communication failure");
    ASSERT_TRUE(kx_sim_camera_send_withheld_replies(simulated.camera));  // "3000", late
    char model[64] = {};
    ASSERT_EQ(kx_camera_get_model(camera, model, sizeof model), 0);
    EXPECT_STREQ(model, "VN-SIM-4M");
    ASSERT_EQ(kx_camera_get_exposure_time(camera, &exposure), 0);
    EXPECT_EQ(exposure, 3000);
    EXPECT_EQ(kx_camera_set_exposure_time(camera, 2500), 0) << kx_camera_get_last_error();
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

// A camera that ignores "stop" fails the disarm instead of blocking it. The
// reply it never sends is counted as owed, so the next call takes its own reply
// for that one and cannot tell what answers it: it fails too, never answering
// with another command's value. The call after it answers its own, and the
// camera still closes.
TEST_F(SimulatedStack, CameraIgnoringStopFailsTheDisarmAndStillCloses)
{
    Simulated_camera simulated(small_camera("FLT-ID-2", "FLT-SN-2"));
    void* camera = plug_and_open(simulated, "FLT-SN-2");
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(kx_camera_set_exposure_time(camera, 4000), 0);
    Received received;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Received::deliver, &received), 0);
    ASSERT_EQ(kx_camera_arm(camera, 2), 0);
    ASSERT_TRUE(eventually([&] { return received.count() > 0; }));
    ASSERT_TRUE(kx_sim_camera_ignore_command(simulated.camera, "stop", 1));
    EXPECT_EQ(kx_camera_disarm(camera), KX_ERROR_COMMUNICATION);
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Communication failure");
    long long exposure = 0;
    EXPECT_EQ(kx_camera_get_exposure_time(camera, &exposure), KX_ERROR_COMMUNICATION);
    ASSERT_EQ(kx_camera_get_exposure_time(camera, &exposure), 0) << kx_camera_get_last_error();
    EXPECT_EQ(exposure, 4000);
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

// A disarm whose "stop" the camera leaves unanswered fails, yet the SDK has
// stopped taking frames: the camera is reported disarmed, its own state being
// unknown (this camera did not stop). So does an arm whose "arm" the camera
// leaves unanswered: the "stop" it sends then has its reply taken for the
// lost one. The next arm starts a run, whose first frame is FCNT 1: it tells
// the camera "stop" again first, and once more when the reply to that one was
// taken for the lost one.
TEST_F(SimulatedStack, AfterAnUnansweredStopOrArmTheNextArmStartsARun)
{
    struct Unanswered {
        const char* word;
        bool armed_before;  // a run is under way when the word goes unanswered
    };
    int k = 0;
    for (const Unanswered& c : {Unanswered{"stop", true}, Unanswered{"arm", false}}) {
        SCOPED_TRACE(c.word);
        std::string id = "FLT-ID-6" + std::to_string(k), serial_number = "FLT-SN-6" + std::to_string(k);
        ++k;
        Simulated_camera simulated(small_camera(id.c_str(), serial_number.c_str()));
        void* camera = plug_and_open(simulated, serial_number.c_str());
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(kx_camera_set_frames_per_trigger_zero_for_unlimited(camera, 0), 0);
        auto first_frame = [&] {
            unsigned short* image = nullptr;
            int frame_count = 0;
            unsigned char* metadata = nullptr;
            int metadata_size = 0;
            eventually([&] {
                return kx_camera_get_pending_frame_or_null(camera, &image, &frame_count, &metadata,
                                                           &metadata_size) != 0 ||
                       image != nullptr;
            });
            return image ? frame_count : 0;
        };
        if (c.armed_before) {
            ASSERT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();
            ASSERT_EQ(first_frame(), 1);
        }
        ASSERT_TRUE(kx_sim_camera_ignore_command(simulated.camera, c.word, 1));
        EXPECT_EQ(c.armed_before ? kx_camera_disarm(camera) : kx_camera_arm(camera, 4), KX_ERROR_COMMUNICATION);
        int armed = 1;
        ASSERT_EQ(kx_camera_get_is_armed(camera, &armed), 0);
        EXPECT_EQ(armed, 0);
        ASSERT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();
        EXPECT_EQ(first_frame(), 1);
        EXPECT_EQ(kx_camera_disarm(camera), 0);
        EXPECT_EQ(kx_camera_close_camera(camera), 0);
    }
}

// Replies that come only after the next command went out still answer the
// commands they belong to: the camera withholds "exp" and, answering in order,
// the "image_width" sent next, then sends both. Each is discarded or taken by
// its own command, and the calls after it answer their own values.
TEST_F(SimulatedStack, ReplyArrivingAfterTheNextCommandIsNotTakenAsItsAnswer)
{
    Simulated_camera simulated(small_camera("FLT-ID-4", "FLT-SN-4"));
    void* camera = plug_and_open(simulated, "FLT-SN-4");
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(kx_camera_set_exposure_time(camera, 3000), 0);
    ASSERT_TRUE(kx_sim_camera_withhold_reply(simulated.camera, "exp", 1));
    long long exposure = 0;
    EXPECT_EQ(kx_camera_get_exposure_time(camera, &exposure), KX_ERROR_COMMUNICATION);

    auto last_command = [&] {
        char text[64] = {};
        kx_sim_camera_command_at(simulated.camera, kx_sim_camera_command_count(simulated.camera) - 1, text,
                                 sizeof text);
        return std::string(text);
    };
    std::thread late_sender([&] {
        EXPECT_TRUE(eventually([&] { return last_command() == "image_width"; }));
        kx_sim_camera_send_withheld_replies(simulated.camera);
    });
    int width = 0;
    EXPECT_EQ(kx_camera_get_image_width(camera, &width), 0) << kx_camera_get_last_error();
    late_sender.join();
    EXPECT_EQ(width, 64);

    int height = 0;
    ASSERT_EQ(kx_camera_get_image_height(camera, &height), 0);
    EXPECT_EQ(height, 48);
    ASSERT_EQ(kx_camera_get_exposure_time(camera, &exposure), 0);
    EXPECT_EQ(exposure, 3000);
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

// A camera that takes no command transfer (a stalled endpoint) fails the
// command with 13 instead of blocking it and every call after it: the write is
// cancelled. The command never reached the camera, so no reply is owed: once
// the camera takes commands again they answer their own values. A close whose
// disarm meets the stalled endpoint still completes.
TEST_F(SimulatedStack, CommandTheCameraNeverTakesFailsAndTheCameraStillCloses)
{
    Simulated_camera simulated(small_camera("FLT-ID-5", "FLT-SN-5"));
    void* camera = plug_and_open(simulated, "FLT-SN-5");
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(kx_camera_set_exposure_time(camera, 2000), 0);
    ASSERT_EQ(kx_camera_arm(camera, 2), 0);
    int received = kx_sim_camera_command_count(simulated.camera);

    ASSERT_TRUE(kx_sim_camera_refuse_commands(simulated.camera, 1));
    long long exposure = 0;
    EXPECT_EQ(kx_camera_get_exposure_time(camera, &exposure), KX_ERROR_COMMUNICATION);
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Communication failure");
    EXPECT_EQ(kx_sim_camera_command_count(simulated.camera), received) << "a refused command reached the camera";

    ASSERT_TRUE(kx_sim_camera_refuse_commands(simulated.camera, 0));
    ASSERT_EQ(kx_camera_get_exposure_time(camera, &exposure), 0) << kx_camera_get_last_error();
    EXPECT_EQ(exposure, 2000);

    ASSERT_TRUE(kx_sim_camera_refuse_commands(simulated.camera, 1));
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

// After the camera left the bus, nothing it was sent reports success.
TEST_F(SimulatedStack, CommandsToACameraThatLeftFailWithDeviceDisconnected)
{
    Simulated_camera simulated(small_camera("FLT-ID-3", "FLT-SN-3"));
    void* camera = plug_and_open(simulated, "FLT-SN-3");
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(kx_sim_camera_unplug(simulated.camera));
    struct Case {
        const char* call;
        std::function<int()> make;
    } cases[] = {
        {"set exposure", [&] { return kx_camera_set_exposure_time(camera, 2000); }},
        {"software trigger", [&] { return kx_camera_issue_software_trigger(camera); }},
        {"get model", [&] { char model[64]; return kx_camera_get_model(camera, model, sizeof model); }},
        {"set name", [&] { return kx_camera_set_name(camera, "gone"); }},
        {"disarm", [&] { return kx_camera_disarm(camera); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.make(), KX_ERROR_DEVICE_DISCONNECTED) << c.call;
        EXPECT_STREQ(kx_camera_get_last_error(), "error - Device disconnected") << c.call;
    }
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}


// The camera leaves while frames wait in its slots: polls still take those
// (and those it sent before, still on their way), then fail as its commands
// do instead of waiting for frames that never come.
TEST_F(SimulatedStack, PollsAfterTheCameraLeftTakeTheFramesInItsSlotsThenFail)
{
    constexpr int slots = 3;
    Simulated_camera simulated(small_camera("GONE-ID", "GONE-SN"));
    void* camera = plug_and_open(simulated, "GONE-SN");
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(kx_camera_set_image_poll_timeout(camera, 20000), 0);
    ASSERT_EQ(kx_camera_arm(camera, slots), 0) << kx_camera_get_last_error();
    // The camera sends a frame (one unit) into each of the eight transfers the
    // module keeps in flight, and the module issues one again only once it
    // has taken the unit in it: after twenty frames every slot holds one.
    ASSERT_TRUE(eventually([&] { return kx_sim_camera_frames_sent(simulated.camera) >= 20; }));
    ASSERT_TRUE(kx_sim_camera_unplug(simulated.camera));
    int frames = 0;
    Polled_frame p;
    while ((p = poll_frame(camera)).status == 0 && p.image && frames <= slots + 8)
        ++frames;
    EXPECT_GE(frames, slots);
    EXPECT_EQ(p.status, KX_ERROR_DEVICE_DISCONNECTED);
    EXPECT_EQ(poll_frame(camera).status, KX_ERROR_DEVICE_DISCONNECTED);
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Device disconnected");
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

// An open whose command list fails leaves nothing open and writes no handle:
// discovery lists the camera again, and the next open succeeds and streams.
TEST_F(SimulatedStack, AnOpenThatFailsLeavesTheCameraToTheNextOpen)
{
    Simulated_camera simulated(small_camera("OPEN-FAULT-ID", "OPEN-FAULT-SN"));
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    struct Fault {
        const char* name;
        std::function<int(kx_sim_camera*)> inject;
        int status;
    } faults[] = {
        {"discover refused",
         [](kx_sim_camera* c) { return kx_sim_camera_fail_command(c, "discover", "Command not found", 1); },
         KX_CAMERA_FIRMWARE_COMMAND},
        {"discover unanswered", [](kx_sim_camera* c) { return kx_sim_camera_ignore_command(c, "discover", 1); },
         KX_ERROR_COMMUNICATION},
    };
    char serials[256] = {};
    ASSERT_TRUE(eventually([&] {
        return kx_camera_discover_available_cameras(serials, sizeof serials) == 0 &&
               std::strstr(serials, "OPEN-FAULT-SN");
    }));
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        ASSERT_TRUE(fault.inject(simulated.camera));
        int untouched = 0;
        void* failed = &untouched;
        EXPECT_EQ(kx_camera_open_camera("OPEN-FAULT-SN", &failed), fault.status);
        EXPECT_EQ(failed, &untouched);

        void* camera = open("OPEN-FAULT-SN");
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(kx_camera_arm(camera, 2), 0) << kx_camera_get_last_error();
        EXPECT_TRUE(eventually([&] {
            Polled_frame p = poll_frame(camera);
            return p.status == 0 && p.image;
        }));
        EXPECT_EQ(kx_camera_close_camera(camera), 0);
    }
}

namespace {

// A camera that ignores one command, asked it by discovery or on its arrival.
struct Silent_case {
    const char* name;
    bool on_arrival;   // else by discovery
    const char* word;  // the command it ignores
    friend void PrintTo(const Silent_case& c, std::ostream* out) { *out << c.name; }
};

// How long a call takes.
template <class Call>
std::chrono::steady_clock::duration time_of(Call call)
{
    auto began = std::chrono::steady_clock::now();
    call();
    return std::chrono::steady_clock::now() - began;
}

}  // namespace

// While the stack waits for a silent camera's reply (up to its 2 s time-out),
// another camera, known already, opens and closes at once: no lock that its
// open or close needs is held across the silent camera's exchange.
class SilentCamera : public SimulatedStack, public testing::WithParamInterface<Silent_case> {};

TEST_P(SilentCamera, HoldsUpNoOtherCamerasOpenOrClose)
{
    const Silent_case& c = GetParam();
    Simulated_camera other(small_camera("QUIET-ID-1", "QUIET-SN-1"));
    Simulated_camera silent(small_camera("QUIET-ID-2", "QUIET-SN-2"));
    void* camera = plug_and_open(other, "QUIET-SN-1");
    ASSERT_EQ(kx_camera_close_camera(camera), 0);
    std::thread discovery;
    int asked_before = 0;
    if (c.on_arrival) {
        ASSERT_EQ(kx_camera_set_camera_connect_callback([](const char*, int, void*) {}, nullptr), 0);
        ASSERT_TRUE(kx_sim_camera_ignore_command(silent.camera, c.word, 1));
        ASSERT_TRUE(kx_sim_camera_plug(silent.camera));
    } else {
        // The module asks an arriving camera its id first: discovery's question comes after.
        ASSERT_TRUE(kx_sim_camera_plug(silent.camera));
        ASSERT_TRUE(eventually([&] { return received(silent.camera, "id") > 0; }));
        ASSERT_TRUE(kx_sim_camera_ignore_command(silent.camera, c.word, 1));
        asked_before = received(silent.camera, c.word);
        discovery = std::thread([] {
            char serial_numbers[256] = {};
            kx_camera_discover_available_cameras(serial_numbers, sizeof serial_numbers);
        });
    }
    bool asked = eventually([&] { return received(silent.camera, c.word) > asked_before; });
    auto open_took = time_of([&] { EXPECT_EQ(kx_camera_open_camera("QUIET-SN-1", &camera), 0); });
    auto close_took = time_of([&] { EXPECT_EQ(kx_camera_close_camera(camera), 0); });
    if (discovery.joinable())
        discovery.join();
    ASSERT_TRUE(asked) << "the silent camera was not asked " << c.word;
    EXPECT_LT(open_took, std::chrono::seconds(1));
    EXPECT_LT(close_took, std::chrono::seconds(1));
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, SilentCamera,
    testing::Values(Silent_case{"IdDuringDiscovery", false, "id"}, Silent_case{"SernumDuringDiscovery", false, "sernum"},
                    Silent_case{"IdOnArrival", true, "id"}, Silent_case{"SernumOnArrival", true, "sernum"}),
    Case_name());
