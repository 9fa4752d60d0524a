// The control's waits that a close ends with a destroy: the thread that lets
// the waiter go must be done with the object once the waiter can return,
// since the waiter destroys it at once (a close from another thread, or the
// last callback on a control closed from inside it). The races show under
// ThreadSanitizer and AddressSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "camera_control/application_callbacks.h"
#include "camera_control/call_frames.h"
#include "camera_manager/timed_lock.h"
#include "tests/support/barrier.h"
#include "tests/support/named_case.h"

namespace {

constexpr int rounds = 300;

// One round: the other thread holds the object until the waiter is about to
// wait, then lets go; the waiter's wait returns and the object goes.
struct Destroy_case {
    const char* name;
    void (*round)();
    friend void PrintTo(const Destroy_case& c, std::ostream* out) { *out << c.name; }
};

void spin_until(const std::function<bool()>& done)
{
    while (!done()) std::this_thread::yield();
}

void call_frames_round()
{
    auto frames = std::make_unique<oru::Call_frames>();
    Barrier entered(2);
    std::thread caller([&] {
        frames->enter();
        entered.arrive_and_wait();
        spin_until([&] { return frames->retired(); });
        EXPECT_FALSE(frames->leave()) << "the waiting retire deletes the object, not the last call";
    });
    entered.arrive_and_wait();
    EXPECT_TRUE(frames->retire(true));  // waits for the caller's call
    frames.reset();
    caller.join();
}

void ignore_notification(std::int32_t, void*) {}

void application_callbacks_round()
{
    auto callbacks = std::make_unique<oru::Application_callbacks>();
    Barrier entered(2);
    std::thread caller([&] {
        callbacks->call([&](const oru::Application_callback_set&) {
            entered.arrive_and_wait();
            spin_until([&] { return callbacks->current().notification != nullptr; });
        });
    });
    entered.arrive_and_wait();
    // Waits for the call that began before it.
    callbacks->change([](oru::Application_callback_set& set) { set.notification = ignore_notification; });
    callbacks.reset();
    caller.join();
}

void timed_lock_round()
{
    auto lock = std::make_unique<oru::Timed_lock>();
    ASSERT_TRUE(lock->lock_for(std::chrono::milliseconds(0)));
    Barrier ready(2);
    std::thread holder([&] {
        ready.arrive_and_wait();
        lock->unlock();
    });
    ready.arrive_and_wait();
    EXPECT_TRUE(lock->lock_for(std::chrono::seconds(20)));
    lock->unlock();
    lock.reset();
    holder.join();
}

class Destroy_after_wait : public testing::TestWithParam<Destroy_case> {};

TEST_P(Destroy_after_wait, TheThreadThatLetsTheWaiterGoIsDoneWithTheObject)
{
    for (int round = 0; round < rounds && !HasFailure(); ++round) GetParam().round();
}

INSTANTIATE_TEST_SUITE_P(Waits, Destroy_after_wait,
                         testing::Values(Destroy_case{"CallFrames", call_frames_round},
                                         Destroy_case{"ApplicationCallbacks", application_callbacks_round},
                                         Destroy_case{"TimedLock", timed_lock_round}),
                         Case_name());

}  // namespace
