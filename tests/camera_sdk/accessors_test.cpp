// The parameter and colour accessors: the command texts they send, the replies
// they read, the checks made before anything is sent.
#include "scripted_fixture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <sstream>
#include <thread>

namespace {

using Strings = std::vector<std::string>;

// A command text and the reply the scripted camera should give to it. The table-driven tests below
// hold lists of these and pass each pair to scripted_set_reply just before the call under test.
struct Reply {
    const char* command;
    const char* text;
};

// Every number an accessor wrote, blank-separated, for comparing in tables.
template <class... Values>
std::string joined(Values... values)
{
    // Streams each value followed by one blank, then drops the trailing blank. For example,
    // joined(0, 4096) writes "0 4096 " and returns "0 4096". Doubles and floats use the stream's
    // default format, so 5.5 prints as "5.5" and the float read from "2e-1" prints as "0.2".
    std::ostringstream text;
    ((text << values << ' '), ...);
    std::string result = text.str();
    // Removes the blank left after the last value. Every call in this file passes at least one
    // value, so the string is never empty here.
    result.pop_back();
    return result;
}

}  // namespace

using Accessors = ScriptedCamera;

// Each case scripts the replies its setter reads and clears the log of sent commands. It then
// checks that the setter returns 0 and sent exactly the listed command texts, in order. The
// operation-mode cases show the setter first reading "hwtrig" to keep the polarity word. From
// "none" it starts with "hi", and mode 7 is sent as bulb. For the polarity setter, argument 1
// gives "lo". "std hi" becomes "std lo", followed by a read before and after. When the polarity is
// already "lo", only the single read is sent.
TEST_F(Accessors, SettersSendTheseExactTexts)
{
    // One setter case. The replies scripted for the commands it reads, the call on the camera
    // handle, and the exact list of texts it must send.
    struct Case {
        const char* what;
        std::vector<Reply> replies;
        std::function<int(void*)> call;
        Strings expected;
    } cases[] = {
        {"exposure", {}, [](void* c) { return kx_camera_set_exposure_time(c, 2000); }, {"exp 2000"}},
        {"exposure 0", {}, [](void* c) { return kx_camera_set_exposure_time(c, 0); }, {"exp 0"}},
        {"exposure 64-bit", {}, [](void* c) { return kx_camera_set_exposure_time(c, 5000000000LL); }, {"exp 5000000000"}},
        {"name unlocks first", {}, [](void* c) { return kx_camera_set_name(c, "bench camera"); },
         {"nvfbms cy", "name bench camera"}},
        {"roi", {}, [](void* c) { return kx_camera_set_roi(c, 0, 0, 63, 31); }, {"roi 0 0 63 31"}},
        {"frames per trigger", {}, [](void* c) { return kx_camera_set_frames_per_trigger_zero_for_unlimited(c, 0); },
         {"nframes 0"}},
        {"frames per trigger unsigned", {},
         [](void* c) { return kx_camera_set_frames_per_trigger_zero_for_unlimited(c, 4294967295u); },
         {"nframes 4294967295"}},
        {"mode none", {}, [](void* c) { return kx_camera_set_operation_mode(c, 0); }, {"hwtrig none"}},
        {"mode std keeps polarity lo", {{"hwtrig", "bulb lo"}},
         [](void* c) { return kx_camera_set_operation_mode(c, 1); }, {"hwtrig", "hwtrig std lo"}},
        {"mode bulb keeps polarity hi", {{"hwtrig", "std hi"}},
         [](void* c) { return kx_camera_set_operation_mode(c, 2); }, {"hwtrig", "hwtrig bulb hi"}},
        {"mode 7 is bulb", {{"hwtrig", "std lo"}}, [](void* c) { return kx_camera_set_operation_mode(c, 7); },
         {"hwtrig", "hwtrig bulb lo"}},
        {"mode from none starts active high", {{"hwtrig", "none"}},
         [](void* c) { return kx_camera_set_operation_mode(c, 1); }, {"hwtrig", "hwtrig std hi"}},
        {"polarity change", {{"hwtrig", "std hi"}}, [](void* c) { return kx_camera_set_trigger_polarity(c, 1); },
         {"hwtrig", "hwtrig", "hwtrig std lo", "hwtrig"}},
        {"polarity from a reply without one", {{"hwtrig", "none"}},
         [](void* c) { return kx_camera_set_trigger_polarity(c, 1); },
         {"hwtrig", "hwtrig", "hwtrig none lo", "hwtrig"}},
        {"polarity unchanged sends nothing more", {{"hwtrig", "bulb lo"}},
         [](void* c) { return kx_camera_set_trigger_polarity(c, 1); }, {"hwtrig"}},
        {"data rate 2", {}, [](void* c) { return kx_camera_set_data_rate(c, 2); }, {"fps 30"}},
        {"data rate 3", {}, [](void* c) { return kx_camera_set_data_rate(c, 3); }, {"fps 50"}},
        {"led on", {}, [](void* c) { return kx_camera_set_is_led_on(c, 5); }, {"statusled on"}},
        {"led off", {}, [](void* c) { return kx_camera_set_is_led_on(c, 0); }, {"statusled off"}},
        {"eep on", {}, [](void* c) { return kx_camera_set_is_eep_enabled(c, 1); }, {"eep on"}},
        {"hot pixels off", {}, [](void* c) { return kx_camera_set_is_hot_pixel_correction_enabled(c, 0); },
         {"hot_pixel_correction off"}},
        {"threshold", {}, [](void* c) { return kx_camera_set_hot_pixel_correction_threshold(c, 250); },
         {"hot_pixel_correction threshold 250"}},
        {"bin x", {}, [](void* c) { return kx_camera_set_binx(c, 2); }, {"hbin 2"}},
        {"bin y", {}, [](void* c) { return kx_camera_set_biny(c, 4); }, {"vbin 4"}},
        {"gain 0", {}, [](void* c) { return kx_camera_set_gain(c, 0); }, {"gain 0"}},
        {"black level", {}, [](void* c) { return kx_camera_set_black_level(c, 100); }, {"blklvl 100"}},
        {"software trigger", {}, [](void* c) { return kx_camera_issue_software_trigger(c); }, {"start"}},
        {"poll time-out is local", {}, [](void* c) { return kx_camera_set_image_poll_timeout(c, 250); }, {}},
    };
    // Cases run in table order on the same camera, one after another.
    for (const auto& c : cases) {
        // Replies are scripted before forget_sent, so the command log holds only what the call
        // itself sends.
        for (const auto& reply : c.replies)
            scripted_set_reply(reply.command, reply.text);
        // Clearing here makes sent() start empty for this case. Without it, commands from earlier
        // cases would be counted against this one.
        forget_sent();
        // A setter that refuses prints the camera's last error next to the case name, which makes
        // a failing row easy to find.
        EXPECT_EQ(c.call(camera), 0) << c.what << ": " << kx_camera_get_last_error();
        // Vector equality checks count and order as well as text. So an extra read, such as a
        // second "hwtrig" in the unchanged-polarity case, fails the case. A setter that works
        // locally, such as the poll time-out, must send nothing at all.
        EXPECT_EQ(sent(), c.expected) << c.what;
    }
}

// Each case scripts the replies a getter reads and checks the returned status. It also checks the
// output values, joined with blanks. Failing cases expect the outputs to still hold the starting
// sentinel, showing that a getter writes nothing when it refuses. Mapping cases pin words to
// numbers. For example, "off"/"on active"/"on inactive"/"on bulb" give eep status 0/1/2/3, fps 30
// and 50 give data rates 2 and 3, and USB 1.0/2.0/3.0 give 0/1/2.
TEST_F(Accessors, RepliesAreReadIntoTheseValues)
{
    // Starting value for every output. Seeing -99 in the expected text means the getter left that
    // output unwritten.
    constexpr int untouched = -99;
    // Longer than the colour-space buffer. The case using it expects the text cut to 255
    // characters with status 1.
    const std::string long_colour_space(300, 'c');
    // One getter case. The replies it needs, a call that runs the getter and renders its outputs
    // into the string, the expected status, and the expected rendered text.
    struct Case {
        const char* what;
        std::vector<Reply> replies;
        // The call fills the string with joined outputs so that cases of different output types
        // can share one table and one comparison.
        std::function<int(void*, std::string&)> call;
        // Expected return code. 0 on success, 6 for replies that cannot be read as the needed
        // number or count (such as "abc", an empty reply or an int overflow), and 1002 for words
        // outside a getter's known set (such as "edge hi" or "on maybe").
        int status;
        // Expected rendered outputs. Some derive from the reply. Sensor size is the roi.max
        // lower-right corner plus one, so "1439 1079" gives 1440 by 1080. Pixel size is the
        // nanometre reply divided by 1000, so 5500 gives 5.5. A corner of 2147483647 fails because
        // adding one passes the int range.
        const char* value;
    } cases[] = {
        {"exposure", {{"exp", "1000"}},
         [](void* c, std::string& v) { long long x = untouched; int s = kx_camera_get_exposure_time(c, &x); v = joined(x); return s; },
         0, "1000"},
        {"exposure range", {{"exp.min", "0"}, {"exp.max", "10000000000"}},
         [](void* c, std::string& v) { long long a = untouched, b = untouched; int s = kx_camera_get_exposure_time_range(c, &a, &b); v = joined(a, b); return s; },
         0, "0 10000000000"},
        {"exposure not a number", {{"exp", "abc"}},
         [](void* c, std::string& v) { long long x = untouched; int s = kx_camera_get_exposure_time(c, &x); v = joined(x); return s; },
         6, "-99"},
        {"empty reply of a failed exchange", {{"image_width", ""}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_image_width(c, &x); v = joined(x); return s; },
         6, "-99"},
        {"width range", {{"image_width.min", "4"}, {"image_width.max", "1440"}},
         [](void* c, std::string& v) { int a = untouched, b = untouched; int s = kx_camera_get_image_width_range(c, &a, &b); v = joined(a, b); return s; },
         0, "4 1440"},
        {"height range", {{"image_height.min", "2"}, {"image_height.max", "1080"}},
         [](void* c, std::string& v) { int a = untouched, b = untouched; int s = kx_camera_get_image_height_range(c, &a, &b); v = joined(a, b); return s; },
         0, "2 1080"},
        {"bin x range", {{"hbin.min", "1"}, {"hbin.max", "8"}},
         [](void* c, std::string& v) { int a = untouched, b = untouched; int s = kx_camera_get_binx_range(c, &a, &b); v = joined(a, b); return s; },
         0, "1 8"},
        {"frames range unsigned", {{"nframes.min", "0"}, {"nframes.max", "4294967295"}},
         [](void* c, std::string& v) { unsigned a = 1, b = 1; int s = kx_camera_get_frames_per_trigger_range(c, &a, &b); v = joined(a, b); return s; },
         0, "0 4294967295"},
        {"roi", {{"roi", "0 0 63 31"}},
         [](void* c, std::string& v) { int a = untouched, b = untouched, d = untouched, e = untouched; int s = kx_camera_get_roi(c, &a, &b, &d, &e); v = joined(a, b, d, e); return s; },
         0, "0 0 63 31"},
        {"roi with three numbers", {{"roi", "0 0 63"}},
         [](void* c, std::string& v) { int a = untouched, b = untouched, d = untouched, e = untouched; int s = kx_camera_get_roi(c, &a, &b, &d, &e); v = joined(a, b, d, e); return s; },
         6, "-99 -99 -99 -99"},
        {"roi range rewritten", {{"roi.min", "0 0 1 1"}, {"roi.max", "0 0 4096 2160"}},
         [](void* c, std::string& v) { int o[8]; int s = kx_camera_get_roi_range(c, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7]); v = joined(o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7]); return s; },
         0, "0 0 0 0 4096 2160 4096 2160"},
        {"roi range short", {{"roi.min", "0 0 1 1"}, {"roi.max", ""}},
         [](void* c, std::string& v) { int o[8] = {}; int s = kx_camera_get_roi_range(c, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7]); v = ""; return s; },
         6, ""},
        {"sensor size", {{"roi.max", "0 0 1439 1079"}},
         [](void* c, std::string& v) { int w = untouched, h = untouched; int s = kx_camera_get_sensor_width(c, &w); s |= kx_camera_get_sensor_height(c, &h); v = joined(w, h); return s; },
         0, "1440 1080"},
        {"sensor size past the end of int", {{"roi.max", "0 0 2147483647 1079"}},
         [](void* c, std::string& v) { int w = untouched; int s = kx_camera_get_sensor_width(c, &w); v = joined(w); return s; },
         6, "-99"},
        {"roi range past the end of int", {{"roi.min", "0 0 -2147483648 1"}, {"roi.max", "0 0 4096 2160"}},
         [](void* c, std::string& v) { int o[8] = {untouched}; int s = kx_camera_get_roi_range(c, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7]); v = joined(o[0]); return s; },
         6, "-99"},
        {"pixel size in micrometres", {{"pixel_width_nm", "5500"}, {"pixel_height_nm", "3450"}},
         [](void* c, std::string& v) { double w = 0, h = 0; int s = kx_camera_get_sensor_pixel_width(c, &w); s |= kx_camera_get_sensor_pixel_height(c, &h); v = joined(w, h); return s; },
         0, "5.5 3.45"},
        {"bit depth, frame and readout time", {{"pixel_bit_depth", "12"}, {"frametime", "33333"}, {"sensor_readout_time", "8000"}},
         [](void* c, std::string& v) { int b = 0, f = 0, r = 0; int s = kx_camera_get_bit_depth(c, &b) | kx_camera_get_frame_time(c, &f) | kx_camera_get_sensor_readout_time(c, &r); v = joined(b, f, r); return s; },
         0, "12 33333 8000"},
        {"led off", {{"statusled", "off"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_is_led_on(c, &x); v = joined(x); return s; }, 0, "0"},
        {"led OFF in capitals is on", {{"statusled", "OFF"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_is_led_on(c, &x); v = joined(x); return s; }, 0, "1"},
        {"hot pixels off", {{"hot_pixel_correction", "off"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_is_hot_pixel_correction_enabled(c, &x); v = joined(x); return s; }, 0, "0"},
        {"threshold and range", {{"hot_pixel_correction threshold", "250"}, {"hot_pixel_correction.min", "0"}, {"hot_pixel_correction.max", "4095"}},
         [](void* c, std::string& v) { int t = 0, a = 0, b = 0; int s = kx_camera_get_hot_pixel_correction_threshold(c, &t) | kx_camera_get_hot_pixel_correction_threshold_range(c, &a, &b); v = joined(t, a, b); return s; },
         0, "250 0 4095"},
        {"eep off", {{"eep", "off"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_eep_status(c, &x); v = joined(x); return s; }, 0, "0"},
        {"eep on active", {{"eep", "on active"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_eep_status(c, &x); v = joined(x); return s; }, 0, "1"},
        {"eep on bulb", {{"eep", "on bulb"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_eep_status(c, &x); v = joined(x); return s; }, 0, "3"},
        {"eep on inactive", {{"eep", "on inactive"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_eep_status(c, &x); v = joined(x); return s; }, 0, "2"},
        {"eep unknown word", {{"eep", "on maybe"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_eep_status(c, &x); v = joined(x); return s; }, 1002, "-99"},
        {"trigger std lo", {{"hwtrig", "std lo"}},
         [](void* c, std::string& v) { int m = untouched, p = untouched; int s = kx_camera_get_operation_mode(c, &m) | kx_camera_get_trigger_polarity(c, &p); v = joined(m, p); return s; },
         0, "1 1"},
        {"trigger bulb hi", {{"hwtrig", "bulb hi"}},
         [](void* c, std::string& v) { int m = untouched, p = untouched; int s = kx_camera_get_operation_mode(c, &m) | kx_camera_get_trigger_polarity(c, &p); v = joined(m, p); return s; },
         0, "2 0"},
        {"trigger none has no polarity", {{"hwtrig", "none"}},
         [](void* c, std::string& v) { int m = untouched, p = untouched; int s = kx_camera_get_operation_mode(c, &m) | kx_camera_get_trigger_polarity(c, &p); v = joined(m, p); return s; },
         1002, "0 -99"},
        {"trigger unknown word", {{"hwtrig", "edge hi"}},
         [](void* c, std::string& v) { int m = untouched; int s = kx_camera_get_operation_mode(c, &m); v = joined(m); return s; }, 1002, "-99"},
        {"trigger unknown polarity word", {{"hwtrig", "std high"}},
         [](void* c, std::string& v) { int p = untouched; int s = kx_camera_get_trigger_polarity(c, &p); v = joined(p); return s; }, 1002, "-99"},
        {"trigger empty reply", {{"hwtrig", ""}},
         [](void* c, std::string& v) { int m = untouched; int s = kx_camera_get_operation_mode(c, &m); v = joined(m); return s; }, 6, "-99"},
        {"data rate 30", {{"fps", "30"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_data_rate(c, &x); v = joined(x); return s; }, 0, "2"},
        {"data rate 50", {{"fps", "50"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_data_rate(c, &x); v = joined(x); return s; }, 0, "3"},
        {"data rate 40", {{"fps", "40"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_data_rate(c, &x); v = joined(x); return s; }, 1002, "-99"},
        {"usb 1.0", {{"usb_speed", "USB 1.0"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_usb_port_type(c, &x); v = joined(x); return s; }, 0, "0"},
        {"usb 3.0", {{"usb_speed", "USB 3.0"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_usb_port_type(c, &x); v = joined(x); return s; }, 0, "2"},
        {"usb 2.0", {{"usb_speed", "USB 2.0"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_usb_port_type(c, &x); v = joined(x); return s; }, 0, "1"},
        {"usb unknown", {{"usb_speed", "UNKNOWN"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_usb_port_type(c, &x); v = joined(x); return s; }, 1002, "-99"},
        {"colour none", {{"color", "none"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_camera_sensor_type(c, &x); v = joined(x); return s; }, 0, "0"},
        {"colour none polar", {{"color", "none polar"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_camera_sensor_type(c, &x); v = joined(x); return s; }, 0, "2"},
        {"colour bayer", {{"color", "rggb"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_camera_sensor_type(c, &x); v = joined(x); return s; }, 0, "1"},
        {"polar 0 45 90", {},
         [](void* c, std::string& v) {
             // The same polar_phase command is rescripted between calls, so each call reads its
             // own reply. Replies 0, 45 and 90 give 0, 1 and 2, and the statuses are ORed so any
             // failure shows as nonzero.
             int a = untouched, b = untouched, d = untouched;
             // Phase 0 degrees is expected to come back as index 0.
             scripted_set_reply("polar_phase", "0");
             int s = kx_camera_get_polar_phase(c, &a);
             // Replacing the reply before the next call shows that a getter reads fresh from the
             // camera each time rather than reusing an earlier answer.
             scripted_set_reply("polar_phase", "45");
             s |= kx_camera_get_polar_phase(c, &b);
             scripted_set_reply("polar_phase", "90");
             s |= kx_camera_get_polar_phase(c, &d);
             // Expected "0 1 2". A separate case maps 135 to 3 and refuses "045", so the reply
             // must match the word exactly.
             v = joined(a, b, d);
             return s; },
         0, "0 1 2"},
        {"polar 135", {{"polar_phase", "135"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_polar_phase(c, &x); v = joined(x); return s; }, 0, "3"},
        {"polar 045", {{"polar_phase", "045"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_polar_phase(c, &x); v = joined(x); return s; }, 1002, "-99"},
        {"filter red blue green left of red", {},
         [](void* c, std::string& v) {
             // As with the polar phases, one command is rescripted between three calls. "red",
             // "blue" and "green_left_of_red" are expected as 0, 1 and 2. Another case gives
             // "green_left_of_blue" as 3 and shows that "Red" with a capital is refused.
             int a = untouched, b = untouched, d = untouched;
             // Each reply holds the exact word. Case matters, since "Red" fails with 1002.
             scripted_set_reply("color_filter_phase", "red");
             int s = kx_camera_get_color_filter_array_phase(c, &a);
             scripted_set_reply("color_filter_phase", "blue");
             s |= kx_camera_get_color_filter_array_phase(c, &b);
             scripted_set_reply("color_filter_phase", "green_left_of_red");
             s |= kx_camera_get_color_filter_array_phase(c, &d);
             // The three phases, joined in call order, must read "0 1 2".
             v = joined(a, b, d);
             return s; },
         0, "0 1 2"},
        {"filter green left of blue", {{"color_filter_phase", "green_left_of_blue"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_color_filter_array_phase(c, &x); v = joined(x); return s; }, 0, "3"},
        {"filter Red", {{"color_filter_phase", "Red"}},
         [](void* c, std::string& v) { int x = untouched; int s = kx_camera_get_color_filter_array_phase(c, &x); v = joined(x); return s; }, 1002, "-99"},
        {"white balance matrix", {{"default_white_balance_matrix", "1.5 0 0 0 1 0 0 0 2.25"}},
         [](void* c, std::string& v) { float m[9] = {}; int s = kx_camera_get_default_white_balance_matrix(c, m); v = joined(m[0], m[4], m[8]); return s; },
         0, "1.5 1 2.25"},
        {"matrix of nine numbers in reply order", {{"color_correction_matrix", "1.5 -0.25 0 0.125 1 0 0 -0.5 2e-1"}},
         [](void* c, std::string& v) { float m[9] = {}; int s = kx_camera_get_color_correction_matrix(c, m); v = joined(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]); return s; },
         0, "1.5 -0.25 0 0.125 1 0 0 -0.5 0.2"},
        {"matrix of eight numbers", {{"color_correction_matrix", "1 0 0 0 1 0 0 0"}},
         [](void* c, std::string& v) { float m[9] = {}; int s = kx_camera_get_color_correction_matrix(c, m); v = joined(m[0]); return s; },
         6, "0"},
        {"matrix of ten numbers", {{"color_correction_matrix", "1 0 0 0 1 0 0 0 1 7"}},
         [](void* c, std::string& v) { float m[10] = {}; int s = kx_camera_get_color_correction_matrix(c, m); v = joined(m[0], m[9]); return s; },
         6, "0 0"},
        {"colour space", {{"output_color_space", "linear sRGB"}},
         [](void* c, std::string& v) { char t[KX_CAMERA_COLOR_SPACE_SIZE] = "x"; int s = kx_camera_get_camera_color_correction_matrix_output_color_space(c, t); v = t; return s; },
         0, "linear sRGB"},
        {"colour space passed through", {{"output_color_space", " Adobe RGB (1998)\t"}},
         [](void* c, std::string& v) { char t[KX_CAMERA_COLOR_SPACE_SIZE] = "x"; int s = kx_camera_get_camera_color_correction_matrix_output_color_space(c, t); v = t; return s; },
         0, " Adobe RGB (1998)\t"},
        {"colour space cut at its bound", {{"output_color_space", long_colour_space.c_str()}},
         [](void* c, std::string& v) { char t[KX_CAMERA_COLOR_SPACE_SIZE]; int s = kx_camera_get_camera_color_correction_matrix_output_color_space(c, t); v = std::to_string(std::strlen(t)); return s; },
         1, "255"},
        {"black level range", {{"blklvl.min", "0"}, {"blklvl.max", "4095"}},
         [](void* c, std::string& v) { int a = untouched, b = untouched; int s = kx_camera_get_black_level_range(c, &a, &b); v = joined(a, b); return s; },
         0, "0 4095"},
        {"black level range without its minimum", {{"blklvl.min", "error - Command not found"}, {"blklvl.max", "4095"}},
         [](void* c, std::string& v) { int a = untouched, b = untouched; int s = kx_camera_get_black_level_range(c, &a, &b); v = joined(a); return s; },
         1005, "-99"},
        {"string length range", {{"name.min", "0"}, {"name.max", "31"}},
         [](void* c, std::string& v) { int a = untouched, b = untouched; int s = kx_camera_get_name_string_length_range(c, &a, &b); v = joined(a, b); return s; },
         0, "0 31"},
        {"model length range", {{"model.min", "1"}, {"model.max", "15"}},
         [](void* c, std::string& v) { int a = untouched, b = untouched; int s = kx_camera_get_model_string_length_range(c, &a, &b); v = joined(a, b); return s; },
         0, "1 15"},
        {"serial number length range", {{"sernum.min", "3"}, {"sernum.max", "23"}},
         [](void* c, std::string& v) { int a = untouched, b = untouched; int s = kx_camera_get_serial_number_string_length_range(c, &a, &b); v = joined(a, b); return s; },
         0, "3 23"},
    };
    // Nothing in this loop resets the camera, so each case scripts every reply its getter reads.
    for (const auto& c : cases) {
        // Replies for this case go in before its call.
        for (const auto& reply : c.replies)
            scripted_set_reply(reply.command, reply.text);
        // A fresh string per case, so a call that never assigns it would compare as empty rather
        // than as an earlier case's text.
        std::string value;
        // Status and rendered value are checked separately, so a wrong code and a wrong value each
        // get their own report.
        EXPECT_EQ(c.call(camera, value), c.status) << c.what;
        // Compares the rendered outputs, including sentinel -99 values for outputs that must stay
        // unwritten on failure.
        EXPECT_EQ(value, c.value) << c.what;
    }
}

// Support queries with fixed answers. The last check expects no command to reach the camera for
// any of them. It also expects the LED query to answer even with a null camera handle, and data
// rate 3 to be supported while 1 is not.
TEST_F(Accessors, FixedAnswersOfTheSupportQueries)
{
    // Starts at -1, which none of the expected answers use, so each check shows the query wrote a
    // value.
    int value = -1;
    // The communication interface is expected as 2 without asking the camera.
    EXPECT_EQ(kx_camera_get_communication_interface(camera, &value), 0);
    EXPECT_EQ(value, 2);
    // Cooling, NIR boost and taps share one signature and are each expected to report 0.
    for (auto query : {kx_camera_get_is_cooling_supported, kx_camera_get_is_nir_boost_supported,
                       kx_camera_get_is_taps_supported}) {
        // Reset before each query so one query's 0 cannot hide another query's failure to write.
        value = -1;
        EXPECT_EQ(query(camera, &value), 0);
        EXPECT_EQ(value, 0);
    }
    // Mode 1 is expected to be reported unsupported by this query.
    EXPECT_EQ(kx_camera_get_is_operation_mode_supported(camera, 1, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(kx_camera_is_led_supported(camera, &value), 0);
    EXPECT_EQ(value, 1);
    // Unlike the other accessors, the LED support query with a null handle is expected to succeed
    // and report 1.
    EXPECT_EQ(kx_camera_get_is_led_supported(nullptr, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(kx_camera_get_is_eep_supported(camera, &value), 0);
    EXPECT_EQ(value, 1);
    // Data rate 3 is expected to be supported and rate 1 not, matching the setter table, where
    // only 2 and 3 map to fps values.
    EXPECT_EQ(kx_camera_get_is_data_rate_supported(camera, 3, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(kx_camera_get_is_data_rate_supported(camera, 1, &value), 0);
    EXPECT_EQ(value, 0);
    // None of these answers may cost a command exchange.
    EXPECT_TRUE(sent().empty());
}

// The size argument counts the terminator. So "KX-1440", which is 7 characters, fits in size 8 and
// returns 0. Size 7 gives "KX-144" with status 1 while the last error stays "no error". Size 1
// leaves only the terminator.
TEST_F(Accessors, StringGettersAtExactAndTooSmallSizes)
{
    scripted_set_reply("model", "KX-1440");  // 7 characters
    char buffer[16];
    // Exactly enough room: seven characters plus the terminator.
    EXPECT_EQ(kx_camera_get_model(camera, buffer, 8), 0);
    EXPECT_STREQ(buffer, "KX-1440");
    // One byte short. The text is cut to six characters and still terminated, with status 1.
    EXPECT_EQ(kx_camera_get_model(camera, buffer, 7), 1);
    EXPECT_STREQ(buffer, "KX-144");
    // A cut string is not recorded as an error.
    EXPECT_STREQ(kx_camera_get_last_error(), "no error");
    // The smallest size that is not refused. Only the terminator fits.
    EXPECT_EQ(kx_camera_get_model(camera, buffer, 1), 1);
    EXPECT_STREQ(buffer, "");
    // Name and firmware version come from their own commands, scripted here.
    scripted_set_reply("name", "bench");
    scripted_set_reply("ver", "1.2.3");
    EXPECT_EQ(kx_camera_get_name(camera, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "bench");
    // No reply is scripted in this test for the serial number, yet "SN001" is expected.
    EXPECT_EQ(kx_camera_get_serial_number(camera, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "SN001");
    EXPECT_EQ(kx_camera_get_firmware_version(camera, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "1.2.3");
}

// Every case must return 1003 and set the last error to "error - Invalid parameter", with no
// command reaching the camera. Cases cover null handles and outputs, a pointer that is not a
// camera, zero sizes, and values below their bounds. They also cover data rate 1, arming for 0
// frames, a 2000-character name and a 1024-character command.
TEST_F(Accessors, InvalidArgumentsSendNothing)
{
    // These are only handed out as output targets, and no case is meant to write them.
    int i;
    unsigned u;
    long long l;
    char text[KX_CAMERA_COLOR_SPACE_SIZE];
    struct Case {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"null camera get", [&] { return kx_camera_get_image_width(nullptr, &i); }},
        {"null camera set", [&] { return kx_camera_set_exposure_time(nullptr, 5); }},
        {"null camera trigger", [&] { return kx_camera_issue_software_trigger(nullptr); }},
        {"null camera disarm", [&] { return kx_camera_disarm(nullptr); }},
        {"null camera internal command", [&] { return _internal_command(nullptr, "exp", text, 10); }},
        {"stale handle", [&] { return kx_camera_get_bit_depth(&i, &i); }},
        {"null width", [&] { return kx_camera_get_image_width(camera, nullptr); }},
        {"null exposure", [&] { return kx_camera_get_exposure_time(camera, nullptr); }},
        {"null range max", [&] { return kx_camera_get_exposure_time_range(camera, &l, nullptr); }},
        {"null frames range", [&] { return kx_camera_get_frames_per_trigger_range(camera, nullptr, &u); }},
        {"null pixel width", [&] { return kx_camera_get_sensor_pixel_width(camera, nullptr); }},
        {"null roi corner", [&] { return kx_camera_get_roi(camera, &i, &i, nullptr, &i); }},
        {"null roi range output", [&] { return kx_camera_get_roi_range(camera, &i, &i, &i, &i, &i, &i, &i, nullptr); }},
        {"null model buffer", [&] { return kx_camera_get_model(camera, nullptr, 10); }},
        {"model size 0", [&] { return kx_camera_get_model(camera, text, 0); }},
        {"null name", [&] { return kx_camera_set_name(camera, nullptr); }},
        {"null mode", [&] { return kx_camera_get_operation_mode(camera, nullptr); }},
        {"null polarity", [&] { return kx_camera_get_trigger_polarity(camera, nullptr); }},
        {"null mode supported", [&] { return kx_camera_get_is_operation_mode_supported(camera, 0, nullptr); }},
        {"null led supported", [&] { return kx_camera_get_is_led_supported(camera, nullptr); }},
        {"null eep supported", [&] { return kx_camera_get_is_eep_supported(camera, nullptr); }},
        {"null data rate supported", [&] { return kx_camera_get_is_data_rate_supported(camera, 2, nullptr); }},
        {"null cooling", [&] { return kx_camera_get_is_cooling_supported(camera, nullptr); }},
        {"null usb type", [&] { return kx_camera_get_usb_port_type(camera, nullptr); }},
        {"null sensor type", [&] { return kx_camera_get_camera_sensor_type(camera, nullptr); }},
        {"null polar phase", [&] { return kx_camera_get_polar_phase(camera, nullptr); }},
        {"null filter phase", [&] { return kx_camera_get_color_filter_array_phase(camera, nullptr); }},
        {"null matrix", [&] { return kx_camera_get_color_correction_matrix(camera, nullptr); }},
        {"null colour space", [&] { return kx_camera_get_camera_color_correction_matrix_output_color_space(camera, nullptr); }},
        {"null frame rate", [&] { return kx_camera_get_measured_frame_rate(camera, nullptr); }},
        {"null led supported, short name", [&] { return kx_camera_is_led_supported(camera, nullptr); }},
        {"null communication interface", [&] { return kx_camera_get_communication_interface(camera, nullptr); }},
        {"null nir boost", [&] { return kx_camera_get_is_nir_boost_supported(camera, nullptr); }},
        {"null taps", [&] { return kx_camera_get_is_taps_supported(camera, nullptr); }},
        {"null led on", [&] { return kx_camera_get_is_led_on(camera, nullptr); }},
        {"null eep status", [&] { return kx_camera_get_eep_status(camera, nullptr); }},
        {"null data rate", [&] { return kx_camera_get_data_rate(camera, nullptr); }},
        {"null hot pixels", [&] { return kx_camera_get_is_hot_pixel_correction_enabled(camera, nullptr); }},
        {"null threshold", [&] { return kx_camera_get_hot_pixel_correction_threshold(camera, nullptr); }},
        {"null threshold range", [&] { return kx_camera_get_hot_pixel_correction_threshold_range(camera, &i, nullptr); }},
        {"null gain", [&] { return kx_camera_get_gain(camera, nullptr); }},
        {"null gain range", [&] { return kx_camera_get_gain_range(camera, nullptr, &i); }},
        {"null black level", [&] { return kx_camera_get_black_level(camera, nullptr); }},
        {"null black level range", [&] { return kx_camera_get_black_level_range(camera, &i, nullptr); }},
        {"null name length range", [&] { return kx_camera_get_name_string_length_range(camera, nullptr, &i); }},
        {"null frames per trigger", [&] { return kx_camera_get_frames_per_trigger_zero_for_unlimited(camera, nullptr); }},
        {"null bin x", [&] { return kx_camera_get_binx(camera, nullptr); }},
        {"null bin y range", [&] { return kx_camera_get_biny_range(camera, &i, nullptr); }},
        {"null sensor height", [&] { return kx_camera_get_sensor_height(camera, nullptr); }},
        {"null bit depth", [&] { return kx_camera_get_bit_depth(camera, nullptr); }},
        {"null white balance matrix", [&] { return kx_camera_get_default_white_balance_matrix(camera, nullptr); }},
        {"null firmware version", [&] { return kx_camera_get_firmware_version(camera, nullptr, 10); }},
        {"null armed", [&] { return kx_camera_get_is_armed(camera, nullptr); }},
        {"null poll time-out", [&] { return kx_camera_get_image_poll_timeout(camera, nullptr); }},
        {"null callback out", [&] { return kx_camera_get_frame_available_callback(camera, nullptr); }},
        {"exposure -1", [&] { return kx_camera_set_exposure_time(camera, -1); }},
        {"roi lower right 0", [&] { return kx_camera_set_roi(camera, 0, 0, 0, 5); }},
        {"roi negative", [&] { return kx_camera_set_roi(camera, -1, 0, 10, 5); }},
        {"bin x 0", [&] { return kx_camera_set_binx(camera, 0); }},
        {"bin y 0", [&] { return kx_camera_set_biny(camera, 0); }},
        {"gain -1", [&] { return kx_camera_set_gain(camera, -1); }},
        {"black level -1", [&] { return kx_camera_set_black_level(camera, -1); }},
        {"threshold -1", [&] { return kx_camera_set_hot_pixel_correction_threshold(camera, -1); }},
        {"data rate 1", [&] { return kx_camera_set_data_rate(camera, 1); }},
        {"arm 0 frames", [&] { return kx_camera_arm(camera, 0); }},
        {"internal command size 0", [&] { return _internal_command(camera, "exp", text, 0); }},
        {"internal command null reply", [&] { return _internal_command(camera, "exp", nullptr, 10); }},
        {"name too long for one transfer", [&] { return kx_camera_set_name(camera, std::string(2000, 'n').c_str()); }},
        {"command too long", [&] { return _internal_command(camera, std::string(1024, 'c').c_str(), text, 10); }},
    };
    // The same code and message for every kind of bad argument, whether a null pointer, a bad
    // handle, a zero size or an out-of-range value.
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), 1003) << c.what;
        // The message is checked after each case, so each call must set it itself.
        EXPECT_STREQ(kx_camera_get_last_error(), "error - Invalid parameter") << c.what;
    }
    // Checked once after all cases. Any case that sent something before refusing would leave a
    // command in the log.
    EXPECT_TRUE(sent().empty());
}

// Replies carrying camera error text become status 1005. The last error is "error - " plus the
// camera's words, in some cases trimmed. A leading "exp: " is dropped, and of "Initializing;
// Command not found" only "Command not found" is kept. "Success" counts as no error.
// _internal_command reports "Invalid command" with a fixed "error - Firmware command" message, and
// otherwise copies the reply.
TEST_F(Accessors, FirmwareErrorRepliesBecome1005WithTheCameraText)
{
    // The reply is scripted for the full command text, including the value, so only that exact set
    // command gets the error.
    scripted_set_reply("exp 99999999999", "exp: Parameter out of range");
    // The 64-bit exposure is sent as is, and the camera's refusal gives 1005.
    EXPECT_EQ(kx_camera_set_exposure_time(camera, 99999999999LL), 1005);
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Parameter out of range");

    // Here the whole reply text is kept in the message.
    scripted_set_reply("hbin 3", "Camera Running, Roi and bin combination invalid");
    EXPECT_EQ(kx_camera_set_binx(camera, 3), 1005);
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Camera Running, Roi and bin combination invalid");

    // Of the two parts, only the later "Command not found" is kept in the message.
    scripted_set_reply("frametime", "Initializing; Command not found");  // the lower row wins
    int value = -99;
    EXPECT_EQ(kx_camera_get_frame_time(camera, &value), 1005);
    // A getter that fails on an error reply leaves its output untouched.
    EXPECT_EQ(value, -99);
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Command not found");

    // "Success" is not treated as an error. The status is 0 and the message is reset to "no
    // error".
    scripted_set_reply("vbin 2", "Success");
    EXPECT_EQ(kx_camera_set_biny(camera, 2), 0);
    EXPECT_STREQ(kx_camera_get_last_error(), "no error");

    char reply[64];
    scripted_set_reply("bogus", "Invalid command");
    // The raw command path uses a fixed message instead of the camera's text.
    EXPECT_EQ(_internal_command(camera, "bogus", reply, sizeof reply), 1005);
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Firmware command");
    scripted_set_reply("ver", "1.2.3");
    // On success the raw reply is copied into the caller's buffer.
    EXPECT_EQ(_internal_command(camera, "ver", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "1.2.3");
}

// The set-name call must stop after the unlock command is refused. The log then holds only "nvfbms
// cy", so the name itself never reaches the camera.
TEST_F(Accessors, NameIsNotSentWhenTheUnlockFails)
{
    scripted_set_reply("nvfbms cy", "Command locked");
    // The refused unlock is reported as a firmware error.
    EXPECT_EQ(kx_camera_set_name(camera, "x"), 1005);
    EXPECT_EQ(sent(), (Strings{"nvfbms cy"}));
}

// A camera whose "discover" reply lists only exp, roi, hbin, vbin and hwtrig. The tests on it
// expect features missing from that list to be refused.
class MonochromeCamera : public ScriptedCamera {
    // This script override replaces the fixture's scripted replies with this one "discover" reply.
    void script() override { scripted_set_reply("discover", "exp roi hbin vbin hwtrig"); }
};

// Access to features absent from the discover list is expected to return 1002 with "error -
// Unsupported", without writing outputs or sending commands. Bounds are checked first, so a
// negative gain is still 1003. The gain range, sensor type and support queries answer locally with
// zeros.
TEST_F(MonochromeCamera, FeaturesItDoesNotListAreUnsupportedAndSendNothing)
{
    // A sentinel that no refused getter may overwrite.
    int value = -99;
    struct Case {
        const char* what;
        std::function<int()> call;
    } unsupported[] = {
        {"get gain", [&] { return kx_camera_get_gain(camera, &value); }},
        {"set gain", [&] { return kx_camera_set_gain(camera, 0); }},
        {"get black level", [&] { return kx_camera_get_black_level(camera, &value); }},
        {"set black level", [&] { return kx_camera_set_black_level(camera, 1); }},
        {"black level range", [&] { return kx_camera_get_black_level_range(camera, &value, &value); }},
        {"eep status", [&] { return kx_camera_get_eep_status(camera, &value); }},
        {"eep enable", [&] { return kx_camera_set_is_eep_enabled(camera, 1); }},
        {"data rate", [&] { return kx_camera_get_data_rate(camera, &value); }},
        {"polar phase", [&] { return kx_camera_get_polar_phase(camera, &value); }},
    };
    // Each unsupported call must fail and set the message itself.
    for (const auto& c : unsupported) {
        EXPECT_EQ(c.call(), 1002) << c.what;
        EXPECT_STREQ(kx_camera_get_last_error(), "error - Unsupported") << c.what;
    }
    // Covers all the getters in the table that share this output.
    EXPECT_EQ(value, -99);

    // A value below the bound is refused before the feature is looked at.
    EXPECT_EQ(kx_camera_set_gain(camera, -1), 1003);
    // Refused as an invalid argument before the feature list is consulted, as with gain just
    // above.
    EXPECT_EQ(kx_camera_set_black_level(camera, -1), 1003);

    // Both start at -1 so the expected zeros show the range was written.
    int min = -1, max = -1;
    // The gain range of a camera without gain is expected as 0 to 0 with success, not as an error.
    EXPECT_EQ(kx_camera_get_gain_range(camera, &min, &max), 0);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 0);
    // Sensor type is expected as 0, the same value a "none" colour reply gives in the getter
    // table.
    EXPECT_EQ(kx_camera_get_camera_sensor_type(camera, &value), 0);
    EXPECT_EQ(value, 0);
    // EEP support follows the discover list here, whereas the default scripted camera reports it
    // as supported.
    EXPECT_EQ(kx_camera_get_is_eep_supported(camera, &value), 0);
    EXPECT_EQ(value, 0);
    // Data rate 2 is expected to be unsupported on this camera, even though rate 2 is accepted
    // elsewhere.
    EXPECT_EQ(kx_camera_get_is_data_rate_supported(camera, 2, &value), 0);
    EXPECT_EQ(value, 0);
    // Every answer above must come without any command exchange.
    EXPECT_TRUE(sent().empty());
}

// Calls on one camera from several threads at once are serialised: each gets
// the reply to its own command, and every command reaches the camera whole.
TEST_F(Accessors, CallsFromSeveralThreadsOnOneCameraEachGetTheirOwnReply)
{
    // Scripted once before any thread starts, so every thread expects the same exposure and gain
    // replies.
    scripted_set_reply("exp", "2500");
    scripted_set_reply("gain", "7");
    // 8 threads making 4 calls in each of 100 rounds, so 8 × 100 × 4 = 3200 commands are expected
    // in the log.
    constexpr int threads = 8, rounds = 100;
    // Per-thread tallies, so threads never write shared counters.
    struct Outcome {
        int failures = 0;
        int wrong_values = 0;
        std::string last_error;
    };
    // Sized before any thread starts, so the references taken inside threads stay valid.
    std::vector<Outcome> outcomes(threads);
    // Threads spin until this is set, so they all begin calling at about the same moment and their
    // calls overlap.
    std::atomic<bool> start{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value, because the loop variable changes while threads run.
        callers.emplace_back([&, t] {
            // yield keeps the waiting threads from monopolising cores while the others are still
            // being created.
            while (!start)
                std::this_thread::yield();
            // Only this thread touches outcomes[t], so no lock is needed for the tallies.
            Outcome& outcome = outcomes[t];
            for (int round = 0; round < rounds; ++round) {
                // Zeroed each round, so a call that fails to write shows as a wrong value.
                long long exposure = 0;
                int width = 0, gain = 0;
                // Each nonzero status adds one failure.
                outcome.failures += kx_camera_get_exposure_time(camera, &exposure) != 0;
                outcome.failures += kx_camera_get_image_width(camera, &width) != 0;
                outcome.failures += kx_camera_get_gain(camera, &gain) != 0;
                // Each thread sets its own gain value, so its command "gain t" can be counted in
                // the log. This text is distinct from the plain "gain" read.
                outcome.failures += kx_camera_set_gain(camera, t) != 0;
                // Width 64 is expected although no width reply is scripted in this test. A reply
                // that went to another thread would show up here as a wrong value.
                outcome.wrong_values += (exposure != 2500) + (width != 64) + (gain != 7);
            }
            // Read after the thread's own last call, which must have left "no error".
            outcome.last_error = kx_camera_get_last_error();
        });
    }
    // Releases all threads at once.
    start = true;
    // All threads are joined before the outcomes and the log are read.
    for (auto& caller : callers)
        caller.join();

    // Failures, wrong values and the last message are checked per thread, and the message names
    // the thread.
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(outcomes[t].failures, 0) << "thread " << t;
        EXPECT_EQ(outcomes[t].wrong_values, 0) << "thread " << t;
        EXPECT_EQ(outcomes[t].last_error, "no error") << "thread " << t;
    }
    // The full log of commands the scripted camera received from all threads.
    Strings received = sent();
    // 3200 commands, so no call was lost and none was sent twice.
    EXPECT_EQ(received.size(), static_cast<std::size_t>(threads * rounds * 4));
    // Each thread's "gain t" must appear exactly 100 times. A command split or mixed with another
    // thread's text would no longer match.
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(std::count(received.begin(), received.end(), "gain " + std::to_string(t)), rounds) << t;
}
