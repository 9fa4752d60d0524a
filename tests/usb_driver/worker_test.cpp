// Worker threads: start, execute, stop, and a worker that will not stop.
#include "platform/event.h"
#include "platform/thread.h"
#include "usb_driver/t_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

// Shared between the test and the worker thread. ran signals that a posted function started, and
// release lets block return.
struct Probe {
    platform::Event ran;
    std::atomic<int> calls{0};
    std::string thread_name;
    platform::Event release;
};

// Posted functions take only an integer argument, so they reach the fixture's Probe through this
// pointer. It is set only while a test runs.
Probe* probe = nullptr;

void record(std::uint64_t argument)
{
    // Adding the argument lets the test tell which calls ran: 3 then 4 give 7.
    probe->calls += static_cast<int>(argument);
    probe->thread_name = platform::current_thread_name();
    probe->ran.set();
}

void block(std::uint64_t)
{
    probe->ran.set();
    // Keeps the worker busy until the test sets release.
    probe->release.wait(platform::infinite_wait);
}

class Worker : public ::testing::Test {
protected:
    void SetUp() override { probe = &state; }
    void TearDown() override { probe = nullptr; }
    Probe state;
};

}  // namespace

TEST_F(Worker, StartsRunsPostedFunctionsOnItsNamedThreadAndStops)
{
    t_thread* worker = t_thread_create("ACQ_THREAD");
    ASSERT_NE(worker, nullptr);
    for (std::uint64_t argument : {3u, 4u}) {
        ASSERT_EQ(t_thread_execute(worker, record, argument), 1);
        ASSERT_TRUE(state.ran.wait(10000));
    }
    EXPECT_EQ(state.calls, 7);
    EXPECT_EQ(state.thread_name, "ACQ_THREAD");
    EXPECT_TRUE(t_thread_flags(worker) & T_THREAD_STARTED);
    EXPECT_EQ(t_thread_destroy(worker, 1000), 1);
}

TEST_F(Worker, OneThatDoesNotStopInTimeIsKeptUntilItDoes)
{
    t_thread* worker = t_thread_create("");
    ASSERT_EQ(t_thread_execute(worker, block, 0), 1);
    ASSERT_TRUE(state.ran.wait(10000));
    // The 50 ms stop fails because block is still waiting on release.
    EXPECT_EQ(t_thread_destroy(worker, 50), 0);
    // Still a valid record: marked DEAD, refusing work, running its function.
    EXPECT_TRUE(t_thread_flags(worker) & T_THREAD_DEAD);
    EXPECT_TRUE(t_thread_flags(worker) & T_THREAD_RUNNING);
    EXPECT_EQ(t_thread_execute(worker, record, 1), 0);
    state.release.set();
    // Once released, block returns and the second destroy completes. record was refused above and
    // never ran, so calls stays 0.
    EXPECT_EQ(t_thread_destroy(worker, 10000), 1);
    EXPECT_EQ(state.calls, 0);
}

TEST_F(Worker, AFunctionStillQueuedAtStopNeverRunsWithTheClearedArgument)
{
    t_thread* worker = t_thread_create("");
    ASSERT_EQ(t_thread_execute(worker, block, 0), 1);
    ASSERT_TRUE(state.ran.wait(10000));
    // Queued behind the busy function; the stop clears the argument before it is taken.
    ASSERT_EQ(t_thread_execute(worker, record, 5), 1);
    EXPECT_EQ(t_thread_destroy(worker, 50), 0);
    state.release.set();
    // The queued record must not run at all, since any run would set ran again before the check
    // below.
    EXPECT_EQ(t_thread_destroy(worker, 10000), 1);
    EXPECT_FALSE(state.ran.wait(0)) << "the queued function ran after the stop, with argument 0";
}

TEST_F(Worker, NullWorkerIsRefused)
{
    EXPECT_EQ(t_thread_execute(nullptr, record, 1), 0);
    EXPECT_EQ(t_thread_destroy(nullptr, 0), 0);
}
