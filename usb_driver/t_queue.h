// Queues of opaque 64-bit values (pointers in practice); 0 means "nothing".
// Thread-safe: any number of threads may put and get. Closing or destroying a
// queue wakes its waiters, and destruction waits until they have left; no
// call may start on a queue once its destruction has begun.
#pragma once

#include <cstdint>

enum : std::uint32_t {
    T_QUEUE_RING = 1,  // a fixed ring of slots; waits poll in 25 ms steps
    T_QUEUE_PORT = 2,  // a completion queue (an I/O completion port on Windows); no capacity
};

struct t_queue;

// kind T_QUEUE_PORT ignores the capacity; any other kind makes a ring of capacity slots.
t_queue* t_queue_create(std::uint32_t capacity, std::uint32_t kind);
// 1 stored; 0 not stored (null queue, ring full, closed).
int t_enqueue(t_queue* queue, std::uint64_t value);
// The oldest value, or 0 when empty; never waits.
std::uint64_t t_dequeue(t_queue* queue);
// The oldest value, waiting up to milliseconds (platform::infinite_wait: no
// limit); 0 when the time ran out or the queue was closed.
std::uint64_t t_dequeue_wait(t_queue* queue, std::uint32_t milliseconds);
// Wakes every waiter (they answer 0); later puts are refused and gets answer 0.
void t_queue_close(t_queue* queue);
// Threads inside t_dequeue_wait on the queue now; 0 for null.
int t_queue_waiters(t_queue* queue);
// Closes, waits for the waiters to leave, releases. null -> 0, else 1.
int t_queue_destroy(t_queue* queue);
