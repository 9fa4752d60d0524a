// Waiting in tests for something another thread does: poll a condition with a
// generous limit instead of sleeping a fixed time, so slow machines (and wine)
// pass and fast ones do not wait.
#pragma once

#include <chrono>
#include <thread>

// True once condition() holds; false when limit passes first.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
