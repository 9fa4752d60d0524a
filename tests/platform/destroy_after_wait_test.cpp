// A waiter that destroys the object as soon as its wait returns, as a close
// does: the thread that woke it must be done with the object by then. The
// race shows under ThreadSanitizer and AddressSanitizer.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/completion_queue.h"
#include "platform/event.h"
#include "tests/support/barrier.h"
#include "tests/support/named_case.h"

namespace {

constexpr int rounds = 300;

// One round: make the object, let another thread wake the waiter through it,
// and destroy it as soon as the wait returns.
template <class Object>
void round(const std::function<void(Object&)>& wake, const std::function<bool(Object&)>& wait)
{
    auto object = std::make_unique<Object>();
    Barrier ready(2);
    std::thread waker([&] {
        ready.arrive_and_wait();
        wake(*object);
    });
    ready.arrive_and_wait();
    EXPECT_TRUE(wait(*object));
    object.reset();
    waker.join();
}

void event_round()
{
    round<platform::Event>([](platform::Event& event) { event.set(); },
                           [](platform::Event& event) { return event.wait(platform::infinite_wait); });
}

void queue_round()
{
    round<platform::Completion_queue>([](platform::Completion_queue& queue) { queue.post(7); },
                                      [](platform::Completion_queue& queue) {
                                          std::uint64_t key = 0;
                                          return queue.get(key, platform::infinite_wait) ==
                                                 platform::Completion_queue::Got::key;
                                      });
}

struct Destroy_case {
    const char* name;
    void (*round)();
    friend void PrintTo(const Destroy_case& c, std::ostream* out) { *out << c.name; }
};

class Destroy_after_wait : public testing::TestWithParam<Destroy_case> {};

TEST_P(Destroy_after_wait, TheThreadThatWokeTheWaiterIsDoneWithTheObject)
{
    for (int i = 0; i < rounds && !HasFailure(); ++i) GetParam().round();
}

INSTANTIATE_TEST_SUITE_P(Objects, Destroy_after_wait,
                         testing::Values(Destroy_case{"Event", event_round}, Destroy_case{"CompletionQueue", queue_round}),
                         Case_name());

}  // namespace
