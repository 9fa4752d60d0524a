// A reusable barrier for lining threads up in tests. std::barrier is not used:
// libstdc++ 12 builds it on std::atomic::wait, which can miss a wake-up where
// the platform has no futex (mingw-w64), and the round never ends.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

class Barrier {
public:
    explicit Barrier(std::size_t parties) : parties_(parties) {}
    Barrier(const Barrier&) = delete;
    Barrier& operator=(const Barrier&) = delete;

    // Returns once all parties of this round have arrived.
    void arrive_and_wait()
    {
        std::unique_lock lock(mutex_);
        std::size_t round = round_;
        if (++arrived_ == parties_) {
            arrived_ = 0;
            ++round_;
            all_arrived_.notify_all();
            return;
        }
        all_arrived_.wait(lock, [&] { return round_ != round; });
    }

private:
    const std::size_t parties_;
    std::mutex mutex_;
    std::condition_variable all_arrived_;
    std::size_t arrived_ = 0;
    std::size_t round_ = 0;
};
