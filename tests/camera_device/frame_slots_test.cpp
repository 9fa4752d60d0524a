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
        ASSERT_TRUE(slots_.arm(buffer_.data(), buffer_.size(), slot_bytes, geometry, true, 0));
    }
    // A frame whose every byte is value.
    bool deliver(std::uint8_t value)
    {
        frame_.assign(slot_bytes, value);
        return slots_.deliver({geometry, block_bytes, frame_});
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

}  // namespace
}  // namespace camera_device
