// A clock that moves only when told: time-outs pass at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "datagram/time_source.h"

// Thread contract: any thread.
class Fake_time final : public oru::TimeSource {
public:
    std::uint32_t Milliseconds() override { return now_; }
    void Sleep(std::uint32_t milliseconds) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        pauses_.push_back(milliseconds);
        now_ += milliseconds;
    }
    void advance(std::uint32_t milliseconds) { now_ += milliseconds; }
    std::vector<std::uint32_t> pauses() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return pauses_;
    }

private:
    std::atomic<std::uint32_t> now_{0xFFFFF000};  // a few seconds before the counter wraps
    mutable std::mutex lock_;
    std::vector<std::uint32_t> pauses_;
};
