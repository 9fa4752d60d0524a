// What the SDK keeps of a camera's state, through the simulated camera's reply
// faults: writes the camera refused, changed, or may have acted on with no
// answer seen; late replies that trickle in during a read; binning factors
// the camera does not take; a reset. After each fault the calls must answer
// what the camera holds or fail: none may answer true with a value the
// camera does not hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "register_table/sync_table_types.h"
#include "tests/legacy_sdk/acquisition/acquisition_fixture.h"

namespace {

using namespace oru;
using Clock = std::chrono::steady_clock;

// The header's bound for a register read: four tries, each waiting up to 5 s
// for its reply in reads of up to 500 ms, 100 ms apart; one second to spare.
constexpr std::chrono::milliseconds register_read_bound{4 * 5500 + 3 * 100 + 1000};

// Replies to earlier text requests arriving this far apart, one after another.
constexpr int trickled_replies = 7;
constexpr int trickle_ms = 4000;

class Camera_copies;

struct Copies_case {
    const char* name;
    const char* revision;  // register 46: below "2" the camera's sizes and rows are held as written
    int taps;
    void (Camera_copies::*run)();
    std::uint32_t value = 0;  // the exception code or the bin factor a row writes
};

class Camera_copies : public Acquisition_fixture, public testing::WithParamInterface<Copies_case> {
public:
    void refused_sizes();
    void lost_size_writes();
    void write_answered_with_an_exception();
    void late_text_replies_trickle_during_a_read();
    void images_binned_by_the_cameras_factor();
    void reset();
    void clamped_taps_index();
    void lost_readout_speed_index_write();
    void tap_balance_for_the_cameras_gain();
    void unanswered_stop();
    void geometry_read_lost_at_a_start();

protected:
    void SetUp() override
    {
        config_ = sim_config(KX_SIM_LEGACY_USB, "CC1");
        std::snprintf(config_.revision, sizeof config_.revision, "%s", GetParam().revision);
        config_.taps = GetParam().taps;
        if (config_.taps > 1) config_.tap_table_rows = 16;
        sim_ = add_camera(config_);
        if (config_.taps > 1) slant_the_tap_table();
        control_ = open_camera();
        ASSERT_NE(control_, nullptr);
        listen(control_);
    }

    // Tap 2's gain rises with the signal level, so balancing depends on the analogue gain.
    void slant_the_tap_table()
    {
        constexpr int rows = 16;
        std::vector<float> mv(rows), gains(2 * rows);
        for (int row = 0; row < rows; ++row) {
            mv[row] = 2.0f * static_cast<float>(row);
            gains[row] = 1.0f;
            gains[rows + row] = 1.0f + mv[row] / 10.0f;
        }
        ASSERT_EQ(kx_sim_legacy_camera_set_tap_table(sim_, 0, rows, 2, mv.data(), gains.data()), 1);
    }

    bool set(std::uint32_t id, std::uint32_t value) { return control_->SetParameterU32(id, value); }

    std::optional<std::uint32_t> get(std::uint32_t id)
    {
        std::uint32_t value = 0;
        if (!control_->GetParameter(id, sizeof value, &value)) return std::nullopt;
        return value;
    }

    std::uint32_t in_camera(int index)
    {
        unsigned value = 0;
        EXPECT_EQ(kx_sim_legacy_camera_register(sim_, index, &value), 1) << "register " << index;
        return value;
    }

    // The next replies to datagrams of the id (0 register, 9 text) come with the fault.
    void inject(int datagram_id, int fault, int value = 0, int times = 1)
    {
        ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim_, datagram_id, fault, value, times), 1);
    }

    // A parameter that answers answers its register as the camera holds it; whether it answered.
    bool answers_camera_or_fails(std::uint32_t id, int index)
    {
        const std::optional<std::uint32_t> value = get(id);
        if (value) {
            EXPECT_EQ(*value, in_camera(index)) << "parameter " << id << " answered a value the camera does not hold";
        }
        return value.has_value();
    }

    // Rows held as written on an early camera: known again once a write is taken.
    void rows_answer_once_written()
    {
        ASSERT_TRUE(set(ORU_PARAM_YPIXELS, 200));
        EXPECT_EQ(get(ORU_PARAM_YPIXELS), 200u);
        EXPECT_EQ(in_camera(V_ROI_PIXELS), 200u);
    }

    // Starts, hands the first image of the start to check, stops.
    void with_first_image(const std::function<void(const OruImage&)>& check)
    {
        const int heard = heard_.pending();
        ASSERT_TRUE(control_->Start()) << control_->GetLastErrorName();
        if (heard_.wait_pending(heard + 1)) {
            OruImage* image = control_->GetPendingImage();
            EXPECT_NE(image, nullptr);
            if (image != nullptr) {
                EXPECT_EQ(image->image_number, 1u);
                check(*image);
                control_->FreeImage(image);
            }
        } else {
            ADD_FAILURE() << "no image came";
        }
        EXPECT_TRUE(control_->Stop());
        control_->FreeAllPendingImages();
    }

    std::vector<std::uint16_t> first_image_pixels()
    {
        std::vector<std::uint16_t> pixels;
        with_first_image([&pixels](const OruImage& image) {
            pixels.assign(image.pixel_buffer, image.pixel_buffer + image.pixel_count);
        });
        return pixels;
    }

    std::vector<std::string> requests_since(int first)
    {
        std::vector<std::string> all = requests(sim_);
        return {all.begin() + std::min<std::size_t>(first, all.size()), all.end()};
    }

    kx_sim_legacy_camera_config config_{};
    kx_sim_legacy_camera* sim_ = nullptr;
    oru::OruCameraControl* control_ = nullptr;
};

// An early camera holds its sizes as written; the simulated one refuses them
// (they are constants), so it never took a size to hold.
void Camera_copies::refused_sizes()
{
    EXPECT_FALSE(set(ORU_PARAM_HSIZE, 320));
    EXPECT_EQ(control_->GetLastError(), ORU_ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(set(ORU_PARAM_VSIZE, 240));
    answers_camera_or_fails(ORU_PARAM_HSIZE, H_SIZE);
    answers_camera_or_fails(ORU_PARAM_VSIZE, V_SIZE);
    rows_answer_once_written();
}

// The camera acts on a write whose reply is lost: what it holds is not known.
void Camera_copies::lost_size_writes()
{
    inject(0, KX_SIM_LEGACY_FAULT_NO_REPLY);
    EXPECT_FALSE(set(ORU_PARAM_HSIZE, 160));
    answers_camera_or_fails(ORU_PARAM_HSIZE, H_SIZE);
    ASSERT_TRUE(set(ORU_PARAM_YPIXELS, 240));
    EXPECT_EQ(get(ORU_PARAM_YPIXELS), 240u);
    inject(0, KX_SIM_LEGACY_FAULT_NO_REPLY);
    EXPECT_FALSE(set(ORU_PARAM_YPIXELS, 120));
    EXPECT_EQ(get(ORU_PARAM_YPIXELS), std::nullopt) << "rows the camera may or may not have taken";
    rows_answer_once_written();
}

// An answer that does not say the write took.
void Camera_copies::write_answered_with_an_exception()
{
    ASSERT_TRUE(set(ORU_PARAM_YPIXELS, 240));
    inject(0, KX_SIM_LEGACY_FAULT_EXCEPTION, static_cast<int>(GetParam().value));
    EXPECT_FALSE(set(ORU_PARAM_YPIXELS, 120));
    EXPECT_EQ(get(ORU_PARAM_YPIXELS), std::nullopt) << "rows the camera may or may not have taken";
    rows_answer_once_written();
}

// Text replies owed to earlier requests (sent raw, besides the SDK) come 4 s
// apart while a register read waits: the read drops them, and its waits end
// within the header's bound however long they keep coming.
void Camera_copies::late_text_replies_trickle_during_a_read()
{
    ASSERT_TRUE(set(ORU_PARAM_EXPOSURE_TIME, 12345));
    inject(DATAGRAM_ID_TEXT, KX_SIM_LEGACY_FAULT_NO_REPLY);
    ASSERT_FALSE(control_->SetTextCommand("name\r\n"));
    constexpr std::uint8_t info[] = {DATAGRAM_ID_TEXT, 0, 6, 'i', 'n', 'f', 'o', '\r', '\n'};
    for (int reply = 1; reply <= trickled_replies; ++reply) {
        inject(DATAGRAM_ID_TEXT, KX_SIM_LEGACY_FAULT_DELAY, reply * trickle_ms);
        ASSERT_EQ(control_->SendData(info, sizeof info), sizeof info);
    }
    const Clock::time_point began = Clock::now();
    answers_camera_or_fails(ORU_PARAM_EXPOSURE_TIME, EXPOSURE_TIME);
    EXPECT_LE(Clock::now() - began, register_read_bound);
    bool answered = false;
    for (int calls = 0; calls < 10 && !answered; ++calls)
        answered = answers_camera_or_fails(ORU_PARAM_EXPOSURE_TIME, EXPOSURE_TIME);
    EXPECT_TRUE(answered) << "the link never came back";
}

// The camera keeps a factor of its own (its maximum 8, or 1 for 0): images
// are binned by that factor and say so.
void Camera_copies::images_binned_by_the_cameras_factor()
{
    EXPECT_TRUE(set(ORU_PARAM_XBIN, GetParam().value)) << "a value the camera changed is taken";
    const std::uint32_t kept = in_camera(H_BIN);
    EXPECT_NE(kept, GetParam().value);
    EXPECT_EQ(get(ORU_PARAM_XBIN), kept);
    with_first_image([&](const OruImage& image) {
        EXPECT_EQ(image.x_bin, kept);
        EXPECT_EQ(image.width, static_cast<std::uint32_t>(config_.sensor_width) / kept);
    });
}

// A reset takes the camera back to its power-up values: rows held as written
// are no longer known, and the taps and readout speed are the camera's again.
void Camera_copies::reset()
{
    ASSERT_TRUE(set(ORU_PARAM_YPIXELS, 240));
    ASSERT_TRUE(set(ORU_PARAM_TAPS_INDEX, 0));
    EXPECT_EQ(get(ORU_PARAM_TAPS_VALUE), 1u);
    ASSERT_TRUE(set(ORU_PARAM_READOUT_SPEED_INDEX, 1));
    EXPECT_EQ(get(ORU_PARAM_READOUT_SPEED), 40000000u);
    ASSERT_TRUE(control_->ResetCamera());
    EXPECT_EQ(get(ORU_PARAM_YPIXELS), std::nullopt) << "rows as written before the reset";
    EXPECT_TRUE(answers_camera_or_fails(ORU_PARAM_TAPS_VALUE, SENSOR_TAPS_VAL));
    EXPECT_TRUE(answers_camera_or_fails(ORU_PARAM_READOUT_SPEED, CLOCK_SPEED_VAL));
    EXPECT_TRUE(answers_camera_or_fails(ORU_PARAM_XBIN, H_BIN));
    EXPECT_TRUE(answers_camera_or_fails(ORU_PARAM_YBIN, V_BIN));
    rows_answer_once_written();
}

// A 2-tap camera keeps taps index 1 for 2.
void Camera_copies::clamped_taps_index()
{
    EXPECT_TRUE(set(ORU_PARAM_TAPS_INDEX, 2));
    EXPECT_EQ(in_camera(SENSOR_TAPS_IDX), 1u);
    EXPECT_TRUE(answers_camera_or_fails(ORU_PARAM_TAPS_VALUE, SENSOR_TAPS_VAL));
}

void Camera_copies::lost_readout_speed_index_write()
{
    ASSERT_TRUE(set(ORU_PARAM_READOUT_SPEED_INDEX, 1));
    EXPECT_EQ(get(ORU_PARAM_READOUT_SPEED), 40000000u);
    inject(0, KX_SIM_LEGACY_FAULT_NO_REPLY);
    EXPECT_FALSE(set(ORU_PARAM_READOUT_SPEED_INDEX, 0));
    answers_camera_or_fails(ORU_PARAM_READOUT_SPEED, CLOCK_SPEED_VAL);
}

// Images are balanced for the gain the camera keeps (1023 for 5000), and not
// at all while a gain write that got no answer leaves it unknown.
void Camera_copies::tap_balance_for_the_cameras_gain()
{
    const Sensor_window sensor = whole_sensor(config_);
    ASSERT_TRUE(set(ORU_PARAM_GAIN, 1023));
    const std::vector<std::uint16_t> balanced = first_image_pixels();
    with_first_image([&](const OruImage& image) {
        EXPECT_FALSE(shows_pattern(&image, config_, sensor)) << "the table changes nothing";
    });
    EXPECT_TRUE(set(ORU_PARAM_GAIN, 5000));
    EXPECT_EQ(in_camera(VGA_GAIN), 1023u);
    EXPECT_EQ(first_image_pixels(), balanced) << "balanced for a gain the camera does not hold";
    inject(0, KX_SIM_LEGACY_FAULT_NO_REPLY);
    EXPECT_FALSE(set(ORU_PARAM_GAIN, 1023));
    with_first_image([&](const OruImage& image) { EXPECT_TRUE(shows_pattern(&image, config_, sensor)); });
    ASSERT_TRUE(set(ORU_PARAM_GAIN, 1023));
    EXPECT_EQ(first_image_pixels(), balanced);
}

// A stop whose writes got no answer: the camera is not known to run, so an
// entry cached while it runs is read from the camera.
void Camera_copies::unanswered_stop()
{
    ASSERT_TRUE(control_->Start());
    int before = kx_sim_legacy_camera_request_count(sim_);
    EXPECT_TRUE(answers_camera_or_fails(ORU_PARAM_BITS_PER_PIXEL, BITS_PER_PIXEL));
    EXPECT_EQ(requests_since(before), std::vector<std::string>{}) << "cached while the camera runs";
    inject(0, KX_SIM_LEGACY_FAULT_NO_REPLY, 0, 2);
    EXPECT_FALSE(control_->Stop());
    control_->FreeAllPendingImages();
    before = kx_sim_legacy_camera_request_count(sim_);
    EXPECT_TRUE(answers_camera_or_fails(ORU_PARAM_BITS_PER_PIXEL, BITS_PER_PIXEL));
    const std::vector<std::string> asked = requests_since(before);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "GET 40"), asked.end());
}

// A start builds the geometry from what the camera holds: one it cannot read
// fails the start, rather than cut images by what an earlier start read.
void Camera_copies::geometry_read_lost_at_a_start()
{
    const int before = kx_sim_legacy_camera_request_count(sim_);
    ASSERT_TRUE(control_->Start());
    const std::vector<std::string> start = requests_since(before);
    ASSERT_TRUE(control_->Stop());
    control_->FreeAllPendingImages();
    // The next start's register requests up to its read of the sensor width are answered as usual, that read never.
    const auto width_read = std::find(start.begin(), start.end(), "GET " + std::to_string(H_SIZE));
    ASSERT_NE(width_read, start.end());
    const auto answered = std::count_if(start.begin(), width_read, [](const std::string& request) {
        return request.rfind("GET ", 0) == 0 || request.rfind("SET ", 0) == 0 || request.rfind("ATTR ", 0) == 0 ||
               request.rfind("CMD ", 0) == 0;
    });
    if (answered > 0) inject(0, KX_SIM_LEGACY_FAULT_EXCEPTION, 0, static_cast<int>(answered));
    inject(0, KX_SIM_LEGACY_FAULT_NO_REPLY, 0, 4);
    EXPECT_FALSE(control_->Start());
    EXPECT_EQ(control_->GetLastError(), ORU_ERROR_CAMERA_COMM_FAILURE);
    with_first_image([&](const OruImage& image) {
        EXPECT_EQ(image.width, static_cast<std::uint32_t>(config_.sensor_width));
    });
}

constexpr Copies_case copies_cases[] = {
    {"refused_sizes_on_a_revision_1_camera", "1.0", 1, &Camera_copies::refused_sizes},
    {"lost_size_writes_on_a_revision_1_camera", "1.0", 1, &Camera_copies::lost_size_writes},
    {"incomplete_data_answers_a_write", "1.0", 1, &Camera_copies::write_answered_with_an_exception,
     SYNC_TABLE_EXCEPTION_INCOMPLETE_DATA},
    {"an_exception_code_not_known_answers_a_write", "1.0", 1, &Camera_copies::write_answered_with_an_exception, 99},
    {"late_text_replies_trickle_during_a_register_read", "2.1", 1,
     &Camera_copies::late_text_replies_trickle_during_a_read},
    {"x_bin_16_above_the_maximum", "2.1", 1, &Camera_copies::images_binned_by_the_cameras_factor, 16},
    {"x_bin_9_above_the_maximum", "2.1", 1, &Camera_copies::images_binned_by_the_cameras_factor, 9},
    {"x_bin_100_above_the_maximum", "2.1", 1, &Camera_copies::images_binned_by_the_cameras_factor, 100},
    {"x_bin_0_not_allowed", "2.1", 1, &Camera_copies::images_binned_by_the_cameras_factor, 0},
    {"reset_on_a_revision_1_camera", "1.0", 2, &Camera_copies::reset},
    {"taps_index_above_the_maximum", "2.1", 2, &Camera_copies::clamped_taps_index},
    {"lost_readout_speed_index_write", "2.1", 1, &Camera_copies::lost_readout_speed_index_write},
    {"gain_above_the_maximum_and_lost", "2.1", 2, &Camera_copies::tap_balance_for_the_cameras_gain},
    {"unanswered_stop", "2.1", 1, &Camera_copies::unanswered_stop},
    {"geometry_read_lost_at_a_start", "2.1", 1, &Camera_copies::geometry_read_lost_at_a_start},
};

TEST_P(Camera_copies, AnswerWhatTheCameraHoldsOrFail)
{
    const auto closing = close_cameras_first();
    (this->*GetParam().run)();
}

INSTANTIATE_TEST_SUITE_P(Table, Camera_copies, testing::ValuesIn(copies_cases),
                         [](const testing::TestParamInfo<Copies_case>& info) { return std::string(info.param.name); });

}  // namespace
