// Ring and completion-port queues: order, capacity, timed waits, close with a waiter.
#include "platform/event.h"
#include "tests/support/named_case.h"
#include "usb_driver/t_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using clock_type = std::chrono::steady_clock;

// This is one test parameter. PrintTo makes gtest show the name field instead of the raw bytes.
struct Queue_kind {
    const char* name;
    std::uint32_t kind;

    friend void PrintTo(const Queue_kind& c, std::ostream* out) { *out << c.name; }
};

class Queues : public ::testing::TestWithParam<Queue_kind> {
protected:
    // Each TEST_P makes its queue through this, so it runs once for the ring kind and once for the
    // port kind.
    t_queue* make(std::uint32_t capacity) { return t_queue_create(capacity, GetParam().kind); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, Queues,
                         ::testing::Values(Queue_kind{"ring", T_QUEUE_RING}, Queue_kind{"port", T_QUEUE_PORT}),
                         Case_name());

TEST_P(Queues, ValuesComeOutInTheOrderTheyWentIn)
{
    t_queue* queue = make(8);
    ASSERT_NE(queue, nullptr);
    for (std::uint64_t value = 1; value <= 8; ++value)
        ASSERT_EQ(t_enqueue(queue, value * 0x100000001ull), 1);
    for (std::uint64_t value = 1; value <= 8; ++value)
        EXPECT_EQ(t_dequeue(queue), value * 0x100000001ull);
    // An empty queue answers 0, so 0 cannot serve as a value that is told apart from "nothing".
    EXPECT_EQ(t_dequeue(queue), 0u);
    EXPECT_EQ(t_queue_destroy(queue), 1);
}

// A ring of capacity 3 takes three values, refuses a fourth with 0, and takes it once one dequeue
// frees a slot; the values then come out as 2, 3, 4 across the wrap.
TEST(RingQueue, AcceptsExactlyItsCapacityWithoutAGet)
{
    t_queue* queue = t_queue_create(3, T_QUEUE_RING);
    for (std::uint64_t value = 1; value <= 3; ++value)
        EXPECT_EQ(t_enqueue(queue, value), 1);
    EXPECT_EQ(t_enqueue(queue, 4), 0);
    EXPECT_EQ(t_dequeue(queue), 1u);
    EXPECT_EQ(t_enqueue(queue, 4), 1);
    for (std::uint64_t value = 2; value <= 4; ++value)
        EXPECT_EQ(t_dequeue(queue), value);
    t_queue_destroy(queue);
}

TEST_P(Queues, TimedWaitOnAnEmptyQueueAnswersZeroOnlyAfterItsTime)
{
    t_queue* queue = make(4);
    // A wait of 0 answers at once; a wait of 60 must not answer 0 before 60 ms have passed.
    for (std::uint32_t milliseconds : {0u, 60u}) {
        auto start = clock_type::now();
        EXPECT_EQ(t_dequeue_wait(queue, milliseconds), 0u);
        EXPECT_GE(clock_type::now() - start, std::chrono::milliseconds(milliseconds));
    }
    t_queue_destroy(queue);
}

TEST_P(Queues, TimedWaitTakesAValuePutByAnotherThread)
{
    t_queue* queue = make(4);
    // The producer enqueues only after t_queue_waiters shows the taker blocked, so the test covers
    // a wakeup and not an immediate take. 20000 ms only bounds a hang.
    std::thread producer([&] {
        // The value goes in only once the taker waits for it.
        while (t_queue_waiters(queue) == 0)
            std::this_thread::yield();
        t_enqueue(queue, 77);
    });
    EXPECT_EQ(t_dequeue_wait(queue, 20000), 77u);
    producer.join();
    t_queue_destroy(queue);
}

TEST_P(Queues, DestroyWithABlockedWaiterWakesItBeforeFreeing)
{
    t_queue* queue = make(4);
    // got starts at 1, so reading 0 after the join proves the waiter returned with the empty
    // answer.
    std::atomic<std::uint64_t> got{1};
    std::thread waiter([&] { got = t_dequeue_wait(queue, platform::infinite_wait); });
    while (t_queue_waiters(queue) == 0)
        std::this_thread::yield();
    // The destroy succeeds even though a thread is still blocked in an infinite wait on this
    // queue.
    EXPECT_EQ(t_queue_destroy(queue), 1);
    waiter.join();
    EXPECT_EQ(got.load(), 0u);
}

TEST_P(Queues, NullQueueIsRefused)
{
    // Every call answers 0 when given a null queue.
    EXPECT_EQ(t_enqueue(nullptr, 1), 0);
    EXPECT_EQ(t_dequeue(nullptr), 0u);
    EXPECT_EQ(t_dequeue_wait(nullptr, 0), 0u);
    EXPECT_EQ(t_queue_destroy(nullptr), 0);
    EXPECT_EQ(t_queue_waiters(nullptr), 0);
}
