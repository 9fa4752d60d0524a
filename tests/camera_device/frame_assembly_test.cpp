// Frames cut from the simulated camera's stream into the caller's slots.
#include "camera_stack.h"

#include "tests/support/eventually.h"
#include "tests/support/named_case.h"

namespace camera_test {
namespace {

struct Frame_case {
    const char* name;
    int width, height, bit_depth;
    bool packed;

    friend void PrintTo(const Frame_case& c, std::ostream* out) { *out << c.name; }
};

// Sizes around the unit boundaries: a frame smaller than one unit, one that
// ends exactly on a unit's end, the full sensor, packed groups that straddle
// units (8170 words follow the 40-byte block in a first unit), and a frame
// larger than a working buffer of fixed size would hold.
const Frame_case frame_cases[] = {
    {"tiny_unpacked", 4, 4, 16, false},
    {"tiny_packed", 4, 4, 12, true},
    {"ends_on_unit_end", 8, 2045, 16, false},
    {"one_row", 2048, 1, 16, false},
    {"packed_straddling_units", 64, 600, 12, true},
    {"packed_odd_height", 12, 2047, 12, true},
    {"full_2048_unpacked", 2048, 2048, 16, false},
    {"full_2048_packed", 2048, 2048, 12, true},
    {"larger_than_19200000_bytes", 4096, 2400, 16, false},
};

class Frame_assembly : public Camera_stack, public testing::WithParamInterface<Frame_case> {};

TEST_P(Frame_assembly, slot_holds_block_and_every_pixel)
{
    const Frame_case& c = GetParam();
    void* camera = open_camera(camera_config("ASM1", c.width, c.height, c.bit_depth, c.packed));
    Frame_buffer& buffer = frame_buffer(c.width, c.height, 3);
    arm(camera, buffer);
    for (int frame = 0; frame < 2; ++frame) {
        std::uint64_t slot = module_->wait_frame(camera);
        ASSERT_TRUE(buffer.holds(slot));
        EXPECT_TRUE(frame_is_whole(slot, c.width, c.height, c.bit_depth));
        EXPECT_EQ(read_slot(slot).block_bytes, 40u);
    }
    stop(camera);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Frame_assembly, testing::ValuesIn(frame_cases),
                         Case_name());

struct Damage_case {
    const char* name;
    std::function<int(kx_sim_camera*)> inject;

    friend void PrintTo(const Damage_case& c, std::ostream* out) { *out << c.name; }
};

// The first frame goes out broken; it must not reach a slot, and the next must arrive whole.
const Damage_case damage_cases[] = {
    {"frame_start_without_end_tag", [](kx_sim_camera* c) { return kx_sim_camera_damage_next_frame(c, KX_SIM_DAMAGE_END_TAG); }},
    {"frame_start_without_magic", [](kx_sim_camera* c) { return kx_sim_camera_damage_next_frame(c, KX_SIM_DAMAGE_MAGIC); }},
    {"first_unit_without_prefix", [](kx_sim_camera* c) { return kx_sim_camera_damage_next_frame(c, KX_SIM_DAMAGE_PREFIX); }},
    {"new_frame_start_in_the_middle", [](kx_sim_camera* c) { return kx_sim_camera_truncate_next_frame(c, 3); }},
};

class Broken_frame : public Camera_stack, public testing::WithParamInterface<Damage_case> {};

TEST_P(Broken_frame, is_dropped_and_the_next_arrives_whole)
{
    constexpr int width = 256, height = 256;  // 9 units a frame
    void* camera = open_camera(camera_config("DMG1", width, height));
    ASSERT_EQ(GetParam().inject(cameras_[0]->get()), 1);
    Frame_buffer& buffer = frame_buffer(width, height, 2);
    arm(camera, buffer);
    std::uint64_t slot = module_->wait_frame(camera);
    ASSERT_TRUE(buffer.holds(slot));
    EXPECT_EQ(read_slot(slot).frame_count, 2u);
    EXPECT_TRUE(frame_is_whole(slot, width, height, 16));
    stop(camera);
}

INSTANTIATE_TEST_SUITE_P(Faults, Broken_frame, testing::ValuesIn(damage_cases),
                         Case_name());

using Frame_flow = Camera_stack;

TEST_F(Frame_flow, frames_are_dropped_while_the_caller_holds_every_slot_and_reading_goes_on)
{
    constexpr int width = 64, height = 64;
    void* camera = open_camera(camera_config("HOLD", width, height));
    Frame_buffer& buffer = frame_buffer(width, height, 1);
    arm(camera, buffer);
    std::uint64_t held = module_->wait_frame(camera);
    ASSERT_TRUE(frame_is_whole(held, width, height, 16));
    std::uint32_t first = read_slot(held).frame_count;
    // The camera streams on while the only slot is the caller's: once it has sent
    // three frames more than the eight DATA transfers hold, the module has read
    // (and found no slot for) at least three.
    EXPECT_TRUE(eventually([&] { return kx_sim_camera_frames_sent(cameras_[0]->get()) >= first + 8 + 3; }));
    EXPECT_EQ(read_slot(held).frame_count, first) << "a held slot was written";
    std::uint64_t next = 0;
    for (int poll = 0; poll < 200 && !next; ++poll)
        next = module_->poll_frame(camera);  // the first poll gives the held slot back
    ASSERT_EQ(next, held);
    EXPECT_TRUE(frame_is_whole(next, width, height, 16));
    EXPECT_GT(read_slot(next).frame_count, first + 1) << "no frame was dropped";
    stop(camera);
}

TEST_F(Frame_flow, a_paced_camera_that_cannot_send_drops_frames_and_counts_them)
{
    kx_sim_camera_config config = camera_config("PACE", 64, 64);
    config.frame_rate = 1000;
    config.onboard_buffer_frames = 2;
    void* camera = open_camera(config);
    kx_sim_camera* simulated = cameras_[0]->get();
    EXPECT_EQ(kx_sim_camera_dropped_frames(simulated), 0);
    EXPECT_EQ(kx_sim_camera_dropped_frames(nullptr), -1);
    kx_sim_camera_stall_stream(simulated, 1);
    Frame_buffer& buffer = frame_buffer(64, 64, 4);
    arm(camera, buffer);
    ASSERT_TRUE(eventually([&] { return kx_sim_camera_dropped_frames(simulated) >= 10; }));
    kx_sim_camera_stall_stream(simulated, 0);
    // The two buffered frames come first, then one captured after the gap.
    EXPECT_EQ(read_slot(module_->wait_frame(camera)).frame_count, 1u);
    EXPECT_EQ(read_slot(module_->wait_frame(camera)).frame_count, 2u);
    EXPECT_GT(read_slot(module_->wait_frame(camera)).frame_count, 12u);
    stop(camera);
}

// Whether the caller already waits or comes a moment later, the stop ends its
// wait; the slots' own tests line a caller up inside its wait.
TEST_F(Frame_flow, stop_ends_a_callers_wait_for_a_frame_without_writing_out)
{
    void* camera = open_camera(camera_config("STOP", 64, 64));
    kx_sim_camera_stall_stream(cameras_[0]->get(), 1);
    Frame_buffer& buffer = frame_buffer(64, 64, 2);
    arm(camera, buffer);
    std::uint64_t out = 0x5A5A;
    int status = -1;
    std::thread waiter([&] { status = module_->get_data(camera, "image_wait_per_frame", &out, 0); });
    stop(camera);
    waiter.join();
    EXPECT_EQ(status, KX_OK);
    EXPECT_EQ(out, 0x5A5Au);
}

TEST_F(Frame_flow, stop_ends_a_callers_wait_for_the_first_arm)
{
    void* camera = open_camera(camera_config("NOARM", 64, 64));
    std::uint64_t out = 0x5A5A;
    std::thread waiter([&] { module_->get_data(camera, "image_wait_per_frame", &out, 0); });
    stop(camera);
    waiter.join();
    EXPECT_EQ(out, 0x5A5Au);
}

TEST_F(Frame_flow, poll_answers_zero_when_no_frame_came)
{
    void* camera = open_camera(camera_config("POLL", 64, 64));
    kx_sim_camera_stall_stream(cameras_[0]->get(), 1);
    ASSERT_EQ(module_->set_data(camera, "image_poll_timeout_ms", const_cast<char*>("8"), 2), KX_OK);
    EXPECT_EQ(module_->poll_frame(camera), 0u);
    Frame_buffer& buffer = frame_buffer(64, 64, 2);
    arm(camera, buffer);
    EXPECT_EQ(module_->poll_frame(camera), 0u);
    kx_sim_camera_stall_stream(cameras_[0]->get(), 0);
    std::uint64_t slot = 0;
    for (int poll = 0; poll < 2500 && !slot; ++poll)
        slot = module_->poll_frame(camera);
    EXPECT_TRUE(frame_is_whole(slot, 64, 64, 16));
    stop(camera);
}

struct Metadata_switch_case {
    const char* name;
    const char* value;
    bool block_in_slot;

    friend void PrintTo(const Metadata_switch_case& c, std::ostream* out) { *out << c.name; }
};

class Metadata_switch : public Camera_stack, public testing::WithParamInterface<Metadata_switch_case> {};

// Only the exact text "on" keeps the metadata block at a slot's head; otherwise
// slots are 2 x width x height bytes of pixels alone.
TEST_P(Metadata_switch, only_on_exactly_puts_the_block_before_the_pixels)
{
    constexpr int width = 64, height = 64;
    const Metadata_switch_case& c = GetParam();
    void* camera = open_camera(camera_config("META", width, height));
    ASSERT_EQ(module_->set_data(camera, "image_metadata", const_cast<char*>(c.value),
                                static_cast<int>(std::strlen(c.value) + 1)),
              KX_OK);
    Frame_buffer& buffer = frame_buffer(width, height, 2);
    ASSERT_EQ(module_->set_data(camera, "arm", buffer.data(), buffer.size()), KX_OK);
    std::uint64_t slot = module_->wait_frame(camera);
    ASSERT_NE(slot, 0u);
    if (c.block_in_slot) {
        EXPECT_TRUE(frame_is_whole(slot, width, height, 16));
    } else {
        const std::size_t pixel_slot_bytes = 2 * width * height;
        std::size_t offset = reinterpret_cast<const std::uint8_t*>(slot) - buffer.bytes.data();
        EXPECT_EQ((offset - arm_reply_room) % pixel_slot_bytes, 0u);  // behind the reply to "arm"
        ASSERT_LE(offset + pixel_slot_bytes, buffer.bytes.size());
        std::vector<std::uint16_t> pixels(width * height);
        std::memcpy(pixels.data(), reinterpret_cast<const void*>(slot), pixel_slot_bytes);
        std::uint32_t frame_count = pixels[0];  // the pattern starts at the frame count
        EXPECT_GE(frame_count, 1u);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], sim::test_pixel(i, frame_count, 16)) << "pixel " << i;
    }
    stop(camera);
}

INSTANTIATE_TEST_SUITE_P(Values, Metadata_switch,
                         testing::Values(Metadata_switch_case{"on", "on", true},
                                         Metadata_switch_case{"upper_case", "ON", false},
                                         Metadata_switch_case{"trailing_blank", "on ", false},
                                         Metadata_switch_case{"off", "off", false}),
                         Case_name());

}  // namespace
}  // namespace camera_test
