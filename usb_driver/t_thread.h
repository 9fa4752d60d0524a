// Worker threads fed through a completion queue whose keys are the functions
// to run. Thread-safe: any thread may execute on or destroy a worker, except
// the worker itself destroying its own record.
#pragma once

#include <cstdint>

enum : std::uint32_t {
    T_THREAD_STARTED = 0x1,  // the worker has begun
    T_THREAD_IDLE = 0x2,     // waiting for a function
    T_THREAD_RUNNING = 0x4,  // running a function
    T_THREAD_DEAD = 0x8,     // stop requested: functions that re-post themselves end
    T_THREAD_EXITED = 0x10,  // the worker has returned
};

struct t_thread;

using t_thread_function = void (*)(std::uint64_t argument);

// Starts a worker and names its thread; null on failure.
t_thread* t_thread_create(const char* name);
// Posts function to run on the worker with the argument now held in the
// record (one argument per record: posts with different arguments must not
// overlap). 1 posted; 0 for null, a stopping or exited worker, or a refused post.
int t_thread_execute(t_thread* thread, t_thread_function function, std::uint64_t argument);
// Marks the worker DEAD, lets it finish the function it runs and waits up to
// milliseconds for it to return. 1: released. 0: null, or the worker did not
// stop in time; the record is then kept (never freed under a running worker)
// and a later call may release it.
int t_thread_destroy(t_thread* thread, std::uint32_t milliseconds);
// The flag bits above.
std::uint32_t t_thread_flags(const t_thread* thread);
