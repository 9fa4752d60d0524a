// A reusable barrier for lining threads up in tests. std::barrier and
// std::latch are not used: libstdc++ 12 builds them on std::atomic::wait,
// which can miss a wake-up where the platform has no futex (mingw-w64), and
// the round never ends.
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
            end_round();
            return;
        }
        all_arrived_.wait(lock, [&] { return round_ != round; });
    }

    // Leaves for good: this round and the later ones wait for one party fewer.
    void arrive_and_drop()
    {
        std::lock_guard lock(mutex_);
        if (--parties_ != 0 && arrived_ == parties_)
            end_round();
    }

private:
    void end_round()
    {
        arrived_ = 0;
        ++round_;
        all_arrived_.notify_all();
    }

    std::size_t parties_;
    std::mutex mutex_;
    std::condition_variable all_arrived_;
    std::size_t arrived_ = 0;
    std::size_t round_ = 0;
};
