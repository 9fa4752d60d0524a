// Frame slots between the acquisition thread and the callers taking frames.
// A caller's wait is lined up by the slots' own count of waiting callers.
#include "camera_device/frame_slots.h"

#include "tests/support/eventually.h"
#include "tests/support/named_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace camera_device {
namespace {

constexpr Frame_geometry geometry{4, 2};
constexpr std::uint64_t block_bytes = 8;
constexpr std::uint64_t slot_bytes = block_bytes + 2 * 4 * 2;
constexpr std::uint8_t untouched = 0xAB;

// wait_frame on a thread of its own.
class Waiter {
public:
    explicit Waiter(Frame_slots& slots) : slots_(slots), thread_([this] { slot_ = slots_.wait_frame(); }) {}
    ~Waiter() { answer(); }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // True once the call waits inside the slots.
    bool waits() { return eventually([&] { return slots_.waiting() == 1; }); }
    // The slot the call answered, once it has returned.
    std::uint64_t answer()
    {
        if (thread_.joinable())
            thread_.join();
        return slot_;
    }

private:
    Frame_slots& slots_;
    std::uint64_t slot_ = 1;
    std::thread thread_;
};

class FrameSlots : public testing::Test {
protected:
    void arm(int slots)
    {
        buffer_.assign(slots * slot_bytes, untouched);
        Slot_layout layout{buffer_.data(), slot_bytes, slot_bytes, static_cast<std::uint64_t>(slots)};
        ASSERT_TRUE(slots_.arm(layout, geometry, true));
    }
    // A frame whose every byte is value, begun and finished now.
    bool deliver(std::uint8_t value)
    {
        auto run = slots_.frame_started(std::nullopt);
        return run && finish(*run, value);
    }
    bool finish(const Frame_run& run, std::uint8_t value)
    {
        frame_.assign(slot_bytes, value);
        return slots_.deliver(run, {geometry, block_bytes, frame_});
    }
    static bool slot_holds(std::uint64_t slot, std::uint8_t value)
    {
        auto* bytes = reinterpret_cast<const std::uint8_t*>(slot);
        return std::all_of(bytes, bytes + slot_bytes, [&](std::uint8_t b) { return b == value; });
    }
    bool buffer_untouched() const
    {
        return std::all_of(buffer_.begin(), buffer_.end(), [](std::uint8_t b) { return b == untouched; });
    }

    Frame_slots slots_;
    std::vector<std::uint8_t> buffer_;
    std::vector<std::uint8_t> frame_;
};

struct Release_case {
    const char* name;
    bool armed;
    void (*release)(Frame_slots&);

    friend void PrintTo(const Release_case& c, std::ostream* out) { *out << c.name; }
};

class ReleaseOfAWaitingCaller : public FrameSlots, public testing::WithParamInterface<Release_case> {};

TEST_P(ReleaseOfAWaitingCaller, AnswersZeroAndWritesNothing)
{
    if (GetParam().armed)
        arm(2);
    Waiter waiter(slots_);
    bool waited = waiter.waits();
    GetParam().release(slots_);
    EXPECT_EQ(waiter.answer(), 0u);
    EXPECT_TRUE(waited) << "the caller never waited";
    EXPECT_TRUE(buffer_untouched());
}

INSTANTIATE_TEST_SUITE_P(
    Releases, ReleaseOfAWaitingCaller,
    testing::Values(Release_case{"stop_while_armed", true, [](Frame_slots& s) { s.stop(); }},
                    Release_case{"stop_before_the_first_arm", false, [](Frame_slots& s) { s.stop(); }},
                    Release_case{"close_while_armed", true, [](Frame_slots& s) { s.close(); }},
                    Release_case{"close_before_the_first_arm", false, [](Frame_slots& s) { s.close(); }}),
    Case_name());

TEST_F(FrameSlots, AStopReleasesOneWaitOnlyAndACloseEveryLaterOne)
{
    arm(2);
    slots_.stop();
    EXPECT_EQ(slots_.wait_frame(), 0u);
    Waiter waiter(slots_);
    bool waited = waiter.waits();
    slots_.close();
    EXPECT_EQ(waiter.answer(), 0u);
    EXPECT_TRUE(waited) << "the stop released a second wait";
    EXPECT_EQ(slots_.wait_frame(), 0u) << "a wait after the close";
}

TEST_F(FrameSlots, AFrameFindingEverySlotHeldIsDroppedAndTheHeldSlotKept)
{
    arm(1);
    ASSERT_TRUE(deliver(1));
    std::uint64_t held = slots_.wait_frame();
    ASSERT_NE(held, 0u);
    EXPECT_FALSE(deliver(2)) << "the only slot is the caller's";
    EXPECT_TRUE(slot_holds(held, 1)) << "a held slot was written";
    EXPECT_EQ(slots_.poll_frame(0), 0u);  // gives the held slot back
    ASSERT_TRUE(deliver(3));
    EXPECT_EQ(slots_.wait_frame(), held);
    EXPECT_TRUE(slot_holds(held, 3));
}

TEST_F(FrameSlots, AFrameReadyBeforeAStopCanStillBeTaken)
{
    arm(2);
    ASSERT_TRUE(deliver(5));
    slots_.stop();
    EXPECT_FALSE(deliver(6)) << "frames are no longer accepted";
    EXPECT_EQ(slots_.wait_frame(), 0u) << "the stop is seen first";
    std::uint64_t slot = slots_.poll_frame(0);
    ASSERT_NE(slot, 0u);
    EXPECT_TRUE(slot_holds(slot, 5));
}

// Each caller thread holds the slot it took last: another thread's take gives
// back only that thread's own slot, never one a caller still reads.
TEST_F(FrameSlots, ATakeGivesBackOnlyTheCallingThreadsSlot)
{
    arm(3);
    ASSERT_TRUE(deliver(1));
    ASSERT_TRUE(deliver(2));
    std::uint64_t other = 0;
    std::thread([&] { other = slots_.wait_frame(); }).join();
    ASSERT_TRUE(slot_holds(other, 1));
    ASSERT_NE(slots_.poll_frame(0), 0u);
    EXPECT_EQ(slots_.poll_frame(0), 0u);  // gives back this thread's slot only
    for (std::uint8_t value = 3; value <= 5; ++value)
        deliver(value);
    EXPECT_TRUE(slot_holds(other, 1)) << "another thread's take gave this slot back";
}

// A frame begun before an arm belongs to the run that ended: it is not
// written into the new slots when it completes.
TEST_F(FrameSlots, AFrameBegunBeforeAnArmIsNotDelivered)
{
    arm(2);
    auto run = slots_.frame_started(std::nullopt);
    ASSERT_TRUE(run);
    slots_.stop();
    arm(2);
    EXPECT_FALSE(finish(*run, 7));
    EXPECT_TRUE(buffer_untouched());
}

struct Cut_case {
    const char* name;
    std::uint64_t size;
    bool metadata;
    std::uint64_t count;

    friend void PrintTo(const Cut_case& c, std::ostream* out) { *out << c.name; }
};

class CutSlots : public testing::TestWithParam<Cut_case> {};

// Slots lie behind the reply to "arm"; with metadata a buffer of n slot
// pitches still holds n slots, each frame's room short of the reply's bytes.
TEST_P(CutSlots, PutsTheSlotsBehindTheReplyToArm)
{
    constexpr Frame_geometry big{64, 48};
    const std::uint64_t pitch = big.frame_bytes() + (GetParam().metadata ? 16384 : 0);
    std::vector<std::uint8_t> buffer(GetParam().size);
    Slot_layout layout = cut_slots(buffer.data(), buffer.size(), big, GetParam().metadata);
    EXPECT_EQ(layout.count, GetParam().count);
    EXPECT_EQ(layout.pitch, pitch);
    if (layout.count == 0)
        return;
    EXPECT_EQ(layout.first, buffer.data() + arm_reply_room);
    EXPECT_EQ(layout.room, GetParam().metadata ? pitch - arm_reply_room : pitch);
    EXPECT_LE(layout.first + (layout.count - 1) * layout.pitch + layout.room, buffer.data() + buffer.size());
}

constexpr std::uint64_t pitch_on = 64 * 48 * 2 + 16384;
constexpr std::uint64_t pitch_off = 64 * 48 * 2;

INSTANTIATE_TEST_SUITE_P(
    Sizes, CutSlots,
    testing::Values(Cut_case{"metadata_three_pitches", 3 * pitch_on, true, 3},
                    Cut_case{"metadata_one_pitch", pitch_on, true, 1},
                    Cut_case{"metadata_a_byte_short", pitch_on - 1, true, 0},
                    Cut_case{"pixels_three_pitches", 3 * pitch_off, false, 2},
                    Cut_case{"pixels_three_pitches_and_the_reply", 3 * pitch_off + arm_reply_room, false, 3},
                    Cut_case{"no_room_for_the_reply_and_a_frame", arm_reply_room, false, 0}),
    Case_name());

}  // namespace
}  // namespace camera_device
