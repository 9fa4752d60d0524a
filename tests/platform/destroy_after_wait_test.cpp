// A waiter that destroys the object as soon as its wait returns, as a close
// does: the thread that woke it must be done with the object by then. The
// race shows under ThreadSanitizer and AddressSanitizer.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>

#include "platform/completion_queue.h"
#include "platform/event.h"
#include "tests/support/barrier.h"

namespace {

constexpr int rounds = 300;

TEST(DestroyAfterWait, AnEventSetFromAnotherThreadIsDoneWithTheEvent)
{
    for (int round = 0; round < rounds; ++round) {
        auto event = std::make_unique<platform::Event>();
        Barrier ready(2);
        std::thread setter([&] {
            ready.arrive_and_wait();
            event->set();
        });
        ready.arrive_and_wait();
        ASSERT_TRUE(event->wait(platform::infinite_wait));
        event.reset();
        setter.join();
    }
}

TEST(DestroyAfterWait, AQueuePostedFromAnotherThreadIsDoneWithTheQueue)
{
    for (int round = 0; round < rounds; ++round) {
        auto queue = std::make_unique<platform::Completion_queue>();
        Barrier ready(2);
        std::thread poster([&] {
            ready.arrive_and_wait();
            queue->post(7);
        });
        ready.arrive_and_wait();
        std::uint64_t key = 0;
        ASSERT_EQ(queue->get(key, platform::infinite_wait), platform::Completion_queue::Got::key);
        queue.reset();
        poster.join();
    }
}

}  // namespace
