/*
 * Drives a full simulated camera through its text commands, one transfer per command through ask,
 * and checks each exact reply text. The tables cover reads of values and their .min and .max
 * limits, sets that change later reads, the camera's own refusal texts, and which commands exist
 * for a given feature set. Most tables build a fresh camera for each case, so one case's sets
 * cannot leak into the next. Further tests check that replies ignore the process locale, that
 * received commands are recorded verbatim, how vendor control requests are handled, and that
 * configurations the camera cannot stream are refused when it is built.
 */
#include <gtest/gtest.h>

#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include "camera_exchange.h"
#include "test_cameras.h"

namespace {

using sim_test::ask;

// One read with no setup; the reply is compared whole, so an extra or missing blank fails the
// case.
struct Read_case {
    const char* command;
    const char* reply;
};

TEST(SimCameraCommands, ReadsAnswerInTheFormatsTheApiParses) {
    // dev_bytes_per_frame is the full sensor times pixel_size: 1440 × 1080 × 2 = 3110400.
    const Read_case cases[] = {
        {"id", "SIM0001"},
        {"sernum", "SN0001"},
        {"model", "VN-SIM-4M"},
        {"name", "simulated camera"},
        {"ver", "1.0.0"},
        {"discover", "color eep fps gain blklvl polar_phase"},
        {"sernum.min", "1"},
        {"sernum.max", "63"},
        {"model.max", "63"},
        {"name.min", "1"},
        {"exp", "10000"},
        {"exp.min", "0"},
        {"exp.max", "10000000"},
        {"image_width", "1440"},
        {"image_height", "1080"},
        {"image_width.min", "4"},
        {"image_width.max", "1440"},
        {"image_height.min", "1"},
        {"image_height.max", "1080"},
        {"roi", "0 0 1439 1079"},
        {"roi.min", "0 0 4 1"},
        {"roi.max", "0 0 1439 1079"},
        {"pixel_size", "2"},
        {"pixel_width_nm", "3450"},
        {"pixel_height_nm", "3450"},
        {"pixel_bit_depth", "12"},
        {"frametime", "15000"},
        {"sensor_readout_time", "5000"},
        {"dev_bytes_per_frame", "3110400"},
        {"nframes", "0"},
        {"nframes.min", "0"},
        {"nframes.max", "1000000"},
        {"hwtrig", "none hi"},
        {"statusled", "on"},
        {"eep", "off"},
        {"hot_pixel_correction", "off"},
        {"hot_pixel_correction threshold", "100"},
        {"hot_pixel_correction.min", "0"},
        {"hot_pixel_correction.max", "4095"},
        {"hbin", "1"},
        {"hbin.min", "1"},
        {"hbin.max", "4"},
        {"vbin", "1"},
        {"vbin.max", "4"},
        {"gain", "0"},
        {"gain.min", "0"},
        {"gain.max", "48"},
        {"blklvl", "100"},
        {"blklvl.min", "0"},
        {"blklvl.max", "4095"},
        {"fps", "50"},
        {"color", "bayer"},
        {"polar_phase", "135"},
        {"color_filter_phase", "green_left_of_red"},
        {"default_white_balance_matrix", "1.5 0 0 0 1 0 0 0 2.25"},
        {"color_correction_matrix", "1.25 -0.125 -0.125 -0.25 1.5 -0.25 0 -0.5 1.5"},
        {"output_color_space", "sRGB"},
        {"arm", "Success"},
        {"start", "Success"},
        {"stop", "Success"},
    };
    // One camera serves every case, so order matters: arm and start come before stop, and no entry
    // before them changes a value that another entry reads.
    sim::Sim_camera camera(sim_test::full_camera());
    for (const auto& c : cases) EXPECT_EQ(ask(camera, c.command), c.reply) << c.command;
}

// The sets run in order on a fresh camera, and read is asked only after all of them have answered.
struct Set_case {
    std::vector<const char*> sets;  // each answers "Success"
    const char* read;
    const char* reply;
};

// hwtrig keeps its last polarity when a set names only the mode, so bulb reads bulb hi and none
// after std lo reads none lo; eep reads inactive alone, bulb under a bulb trigger and active once
// armed.
TEST(SimCameraCommands, AcceptedSetsChangeWhatIsRead) {
    // roi takes inclusive corners: 8 4 1031 515 is 1031 - 8 + 1 = 1024 wide and 515 - 4 + 1 = 512
    // high. Binning divides the size: 1440 / 2 = 720, 1080 / 4 = 270, and 1024 / 4 × 1024 / 2 × 2
    // bytes = 262144.
    const Set_case cases[] = {
        {{"exp 2000"}, "exp", "2000"},
        {{"exp +7"}, "exp", "7"},
        {{"exp 10000000"}, "exp", "10000000"},
        {{"roi 8 4 1031 515"}, "roi", "8 4 1031 515"},
        {{"roi 8 4 1031 515"}, "image_width", "1024"},
        {{"roi 8 4 1031 515"}, "image_height", "512"},
        {{"roi 0 0 1439 1079"}, "dev_bytes_per_frame", "3110400"},
        {{"roi   0  0 3   0"}, "roi", "0 0 3 0"},
        {{"hbin 2"}, "image_width", "720"},
        {{"vbin 4"}, "image_height", "270"},
        {{"roi 0 0 1023 1023", "hbin 4", "vbin 2"}, "dev_bytes_per_frame", "262144"},
        {{"nframes 5"}, "nframes", "5"},
        {{"hwtrig std lo"}, "hwtrig", "std lo"},
        {{"hwtrig bulb"}, "hwtrig", "bulb hi"},
        {{"hwtrig std lo", "hwtrig none"}, "hwtrig", "none lo"},
        {{"statusled off"}, "statusled", "off"},
        {{"eep on"}, "eep", "on inactive"},
        {{"eep on", "hwtrig bulb hi"}, "eep", "on bulb"},
        {{"eep on", "arm"}, "eep", "on active"},
        {{"hot_pixel_correction on"}, "hot_pixel_correction", "on"},
        {{"hot_pixel_correction threshold 7"}, "hot_pixel_correction threshold", "7"},
        {{"gain 48"}, "gain", "48"},
        {{"blklvl 0"}, "blklvl", "0"},
        {{"fps 30"}, "fps", "30"},
        {{"nvfbms cy", "name Lab camera 2"}, "name", "Lab camera 2"},
        {{"arm", "stop", "roi 0 0 3 0"}, "roi", "0 0 3 0"},
    };
    for (const auto& c : cases) {
        // A fresh camera per case; the last case shows that stop lifts the lock under which an
        // armed camera refuses roi.
        sim::Sim_camera camera(sim_test::full_camera());
        // ASSERT ends the whole test at the first set that fails, because the later read would
        // then test nothing.
        for (const char* set : c.sets) ASSERT_EQ(ask(camera, set), "Success") << set;
        EXPECT_EQ(ask(camera, c.read), c.reply) << c.sets.back();
    }
}

// before builds the state the refusal needs; error is the exact text the camera answers.
struct Refusal_case {
    std::vector<const char*> before;  // each answers "Success"
    const char* command;
    const char* error;
};

// Parse and range failures stay apart: a value too long to parse, such as twenty nines for exp,
// answers Invalid command, while 5000000000 as a roi corner answers the roi range text.
TEST(SimCameraCommands, RefusalsAnswerTheCamerasOwnErrorTexts) {
    const char* not_found = "Command not found";
    const char* too_many = "Too many arguments";
    const char* too_few = "Not enough arguments";
    const char* invalid = "Invalid command";
    const char* range = "Parameter out of range";
    const char* roi_range = "Height and/or width out of range";
    const char* roi_align = "Width must start even, end odd and be multiple of 4";
    const char* roi_bin = "Roi and bin combination invalid";
    const char* running = "Camera Running";
    // The roi refusals, worked through: 0..1 is 2 wide, below the minimum of 4; start 1 is odd;
    // end 1022 is even; 0..5 is 6 wide. With binning, 0..11 is 12 wide and 12 / 4 = 3; 0..98 gives
    // 99 rows that vbin 2 cannot halve; 0..3 is 4 wide and 4 / 2 = 2. name stays locked unless
    // nvfbms cy came first.
    const Refusal_case cases[] = {
        {{}, "nonsense", not_found},
        {{}, "", not_found},
        {{}, "EXP", not_found},
        {{}, "ver.min", not_found},
        {{}, "exp.avg", not_found},
        {{}, "image_metadata", not_found},
        {{}, "exp 1 2", too_many},
        {{}, "id 5", too_many},
        {{}, "exp.min 1", too_many},
        {{}, "statusled on off", too_many},
        {{}, "arm now", too_many},
        {{}, "hot_pixel_correction threshold 1 2", too_many},
        {{}, "roi 0 0 3", too_few},
        {{}, "roi 0 0 3 0 1", too_many},
        {{}, "nvfbms", too_few},
        {{}, "exp abc", invalid},
        {{}, "exp 1,5", invalid},
        {{}, "exp 1.5", invalid},
        {{}, "exp +-1", invalid},
        {{}, "exp 99999999999999999999", invalid},
        {{}, "roi 0 0 x 0", invalid},
        {{}, "exp -1", range},
        {{}, "exp 10000001", range},
        {{}, "gain 49", range},
        {{}, "blklvl -1", range},
        {{}, "hbin 0", range},
        {{}, "vbin 5", range},
        {{}, "fps 40", range},
        {{}, "nframes -1", range},
        {{}, "statusled bright", range},
        {{}, "eep yes", range},
        {{}, "hwtrig edge", range},
        {{}, "hwtrig std up", range},
        {{}, "hot_pixel_correction 1", range},
        {{}, "hot_pixel_correction threshold 4096", range},
        {{}, "nvfbms xx", range},
        {{}, "name Lab", "Command locked"},
        {{"nvfbms cy", "name Lab"}, "name Lab 2", "Command locked"},
        {{}, "roi 0 0 1440 99", roi_range},
        {{}, "roi 0 0 1023 1080", roi_range},
        {{}, "roi -2 0 1023 99", roi_range},
        {{}, "roi 0 1000 1023 999", roi_range},
        {{}, "roi 0 0 1 0", roi_range},
        {{}, "roi 0 0 5000000000 0", roi_range},
        {{}, "roi 1 0 1024 99", roi_align},
        {{}, "roi 0 0 1022 99", roi_align},
        {{}, "roi 0 0 5 9", roi_align},
        {{"hbin 4"}, "roi 0 0 11 99", roi_bin},
        {{"roi 0 0 1027 98"}, "vbin 2", roi_bin},
        {{"roi 0 0 3 9"}, "hbin 2", roi_bin},
        {{"arm"}, "arm", running},
        {{"arm"}, "roi 0 0 1023 1023", running},
        {{"arm"}, "hbin 2", running},
        {{"arm"}, "vbin 2", running},
        {{"arm"}, "nframes 3", running},
        {{"arm"}, "hwtrig std", running},
        {{"arm"}, "fps 30", running},
    };
    for (const auto& c : cases) {
        sim::Sim_camera camera(sim_test::full_camera());
        for (const char* set : c.before) ASSERT_EQ(ask(camera, set), "Success") << set;
        EXPECT_EQ(ask(camera, c.command), c.error) << c.command;
    }
}

// Each refused set, including hbin 2 refused only because the camera is armed, must leave the
// earlier value; the replies are ignored because the refusal table checks them.
TEST(SimCameraCommands, RefusedSetLeavesTheValue) {
    sim::Sim_camera camera(sim_test::full_camera());
    ask(camera, "exp 10000001");
    ask(camera, "roi 1 0 1024 99");
    ask(camera, "arm");
    ask(camera, "hbin 2");
    EXPECT_EQ(ask(camera, "exp"), "10000");
    EXPECT_EQ(ask(camera, "roi"), "0 0 1439 1079");
    EXPECT_EQ(ask(camera, "hbin"), "1");
}

// These settings leave frame size and layout alone, so the armed camera takes them, unlike roi,
// bin, nframes, hwtrig and fps.
TEST(SimCameraCommands, SettingsThatDoNotShapeFramesChangeWhileRunning) {
    sim::Sim_camera camera(sim_test::full_camera());
    ask(camera, "arm");
    for (const char* set : {"exp 500", "gain 5", "blklvl 7", "statusled off", "hot_pixel_correction on"})
        EXPECT_EQ(ask(camera, set), "Success") << set;
}

struct Feature_case {
    unsigned features;
    const char* discover;
};

// discover names the configured features in the order the full camera lists them, and no features
// at all answers an empty string.
TEST(SimCameraCommands, DiscoverListsExactlyTheConfiguredFeatures) {
    const Feature_case cases[] = {
        {0, ""},
        {KX_SIM_FEATURE_GAIN, "gain"},
        {KX_SIM_FEATURE_COLOR | KX_SIM_FEATURE_POLAR_PHASE, "color polar_phase"},
        {KX_SIM_FEATURE_EEP | KX_SIM_FEATURE_FPS | KX_SIM_FEATURE_BLKLVL, "eep fps blklvl"},
    };
    for (const auto& c : cases) {
        kx_sim_camera_config config = sim::default_camera_config();
        config.features = c.features;
        sim::Sim_camera camera(config);
        EXPECT_EQ(ask(camera, "discover"), c.discover);
    }
}

// Under the default config the commands of every feature tested here and the colour facts answer
// not found, while the white balance matrix still answers, as identity.
TEST(SimCameraCommands, CommandsOfAbsentFeaturesAndFactsAreNotFound) {
    sim::Sim_camera camera(sim::default_camera_config());
    for (const char* command : {"gain", "gain 1", "gain.min", "blklvl", "blklvl.max", "fps", "eep", "eep on",
                                "color", "polar_phase", "color_filter_phase", "output_color_space"})
        EXPECT_EQ(ask(camera, command), "Command not found") << command;
    EXPECT_EQ(ask(camera, "default_white_balance_matrix"), "1 0 0 0 1 0 0 0 1");
}

TEST(SimCameraCommands, RepliesIgnoreTheProcessLocale) {
    struct Comma_numbers : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The global locale now uses a decimal comma and groups thousands with dots, so a reply built
    // with it would read 1.000.000 or 1,5.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma_numbers));
    sim::Sim_camera camera(sim_test::full_camera());
    EXPECT_EQ(ask(camera, "exp 1000000"), "Success");
    EXPECT_EQ(ask(camera, "exp"), "1000000");
    EXPECT_EQ(ask(camera, "default_white_balance_matrix"), "1.5 0 0 0 1 0 0 0 2.25");
    // Only EXPECT comes before this line, so a failed reply still lets the old locale be restored.
    std::locale::global(previous);
}

TEST(SimCameraCommands, EveryCommandIsRecordedAsReceived) {
    sim::Sim_camera camera(sim_test::full_camera());
    // Unknown commands are recorded too, and interior double blanks are kept in the record and in
    // the name that is set.
    for (const char* command : {"id", "nvfbms cy", "name  two  blanks", "bogus"}) ask(camera, command);
    EXPECT_EQ(camera.commands_received(),
              (std::vector<std::string>{"id", "nvfbms cy", "name  two  blanks", "bogus"}));
    EXPECT_EQ(ask(camera, "name"), "two  blanks");
}

TEST(SimCameraCommands, VendorRequestsToTheDeviceAreTakenAndRequestsForDataStall) {
    sim::Sim_camera camera(sim::default_camera_config());
    // A request with no data is taken with a length of 0; the second asks for 4 bytes back and
    // gets nullopt.
    EXPECT_EQ(camera.control({0x41, 0xAA, 1, 0x81, 0}, {}), std::optional<std::size_t>(0));
    std::uint8_t data[4] = {};
    EXPECT_EQ(camera.control({0xC0, 0xAB, 0, 0, 4}, data), std::nullopt);
}

struct Config_case {
    const char* what;
    void (*spoil)(kx_sim_camera_config&);
};

TEST(SimCameraConfig, ConfigurationsThatCannotStreamAreRefused) {
    const Config_case cases[] = {
        {"width not a multiple of 4", [](kx_sim_camera_config& c) { c.sensor_width = 1442; }},
        {"no height", [](kx_sim_camera_config& c) { c.sensor_height = 0; }},
        {"bit depth 17", [](kx_sim_camera_config& c) { c.bit_depth = 17; }},
        {"packed 16 bits", [](kx_sim_camera_config& c) { c.packed_12bit = 1; }},
        {"negative frame rate", [](kx_sim_camera_config& c) { c.frame_rate = -1; }},
        {"frame rate without an on-board buffer", [](kx_sim_camera_config& c) {
             c.frame_rate = 30;
             c.onboard_buffer_frames = 0;
         }},
        {"unterminated text", [](kx_sim_camera_config& c) { std::memset(c.model, 'x', sizeof c.model); }},
        {"huge sensor", [](kx_sim_camera_config& c) { c.sensor_width = c.sensor_height = 65536; }},
    };
    // Each case spoils one field of the default config; packed 16 bits sets packing on the default
    // depth.
    for (const auto& c : cases) {
        kx_sim_camera_config config = sim::default_camera_config();
        c.spoil(config);
        EXPECT_FALSE(sim::config_problem(config).empty()) << c.what;
        // A config_problem text and an invalid_argument from the constructor must come together
        // for the same config.
        EXPECT_THROW(sim::Sim_camera{config}, std::invalid_argument) << c.what;
    }
    EXPECT_EQ(sim::config_problem(sim::default_camera_config()), "");
}

}  // namespace
