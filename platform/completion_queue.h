// A queue of 64-bit keys with timed dequeue: an I/O completion port on Windows.
// Thread-safe: any number of threads may post and get. close() wakes every
// waiter; the destructor closes and then waits until no thread is left inside
// get(), so a blocked waiter never touches freed memory.
#pragma once

#include <cstdint>

namespace platform {

class Completion_queue {
public:
    enum class Got { key, timed_out, closed };

    Completion_queue();
    ~Completion_queue();
    Completion_queue(const Completion_queue&) = delete;
    Completion_queue& operator=(const Completion_queue&) = delete;

    // False when the platform refused to create the queue.
    bool valid() const;
    // Queues a key (any value, 0 included); false once closed or when refused.
    bool post(std::uint64_t key);
    // Takes the oldest key, waiting up to milliseconds (0: do not wait;
    // infinite_wait from platform/event.h: no limit). Once closed: closed at once.
    Got get(std::uint64_t& key, std::uint32_t milliseconds);
    // Wakes every waiter with closed; later posts are refused.
    void close();
    // Threads inside get() now: lets a caller see that another thread waits.
    int waiters() const;

private:
    void* handle_;
};

}  // namespace platform
