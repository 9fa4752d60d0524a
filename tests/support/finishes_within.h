// Bounding a call that may deadlock. A deadlock cannot be undone from outside:
// the test reports it and ends the process rather than hang, or crash in the
// teardown of objects the hung threads still use.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>

// Runs work on a thread of its own and waits for it up to limit.
inline void finishes_within(std::chrono::milliseconds limit, const std::string& what,
                            const std::function<void()>& work)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker([&] {
        work();
        done.set_value();
    });
    if (finished.wait_for(limit) != std::future_status::ready) {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "[  FAILED  ] %s.%s: %s did not return within %lld ms: deadlocked\n",
                     test->test_suite_name(), test->name(), what.c_str(), static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    worker.join();
}
