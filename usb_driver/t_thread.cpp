/*
 * Runs functions on a dedicated worker thread. t_thread_execute stores the argument in the record
 * and posts the function pointer as a completion-queue key; t_thread_proc blocks on the queue,
 * takes the argument under handoff and calls the function. The flags word tracks the worker
 * through STARTED, IDLE, RUNNING, DEAD and EXITED. t_thread_destroy marks the worker DEAD, posts
 * key 0 to unblock it, waits on exit_seen for EXITED, then joins it and frees the page block.
 */
#include "usb_driver/t_thread.h"

#include "platform/completion_queue.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "usb_driver/page_block.h"
#include "usb_driver/usb_print.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

struct t_thread {
    std::atomic<std::uint32_t> flags{0};
    std::atomic<std::uint64_t> argument{0};
    // Taking the argument and stopping exclude each other: a function posted
    // before a stop never runs with the argument the stop cleared.
    std::mutex handoff;
    platform::Completion_queue port;
    std::mutex exit_mutex;
    std::condition_variable exit_seen;
    std::thread worker;
    // Zero-filled, so the strncpy of at most 63 bytes always leaves a terminator.
    char name[64] = {};
};

namespace {

// Atomically clears the clear bits, then sets the set bits. A failed compare_exchange_weak reloads
// flags, so the loop retries on the current value.
void set_flags(t_thread& thread, std::uint32_t set, std::uint32_t clear)
{
    std::uint32_t flags = thread.flags.load();
    while (!thread.flags.compare_exchange_weak(flags, (flags & ~clear) | set)) {
    }
}

void t_thread_proc(t_thread* thread)
{
    platform::set_current_thread_name(thread->name);
    set_flags(*thread, T_THREAD_STARTED | T_THREAD_IDLE, 0);
    std::uint64_t key = 0;
    // Key 0 is the stop post from t_thread_destroy; a failing get also ends the loop.
    while (thread->port.get(key, platform::infinite_wait) == platform::Completion_queue::Got::key && key != 0) {
        std::uint64_t argument = 0;
        {
            std::lock_guard lock(thread->handoff);
            // DEAD is read under handoff, so a function posted before a stop is dropped instead of
            // running with the argument that destroy cleared.
            if (thread->flags.load() & T_THREAD_DEAD)
                break;
            argument = thread->argument.load();
            set_flags(*thread, T_THREAD_RUNNING, T_THREAD_IDLE);
        }
        // The function runs outside the lock, so destroy can mark DEAD meanwhile; the mark takes
        // effect at the next key.
        reinterpret_cast<t_thread_function>(key)(argument);
        set_flags(*thread, T_THREAD_IDLE, T_THREAD_RUNNING);
    }
    // EXITED is set under exit_mutex before notifying, so a destroyer waiting with that mutex
    // cannot miss the wake-up.
    std::lock_guard lock(thread->exit_mutex);
    set_flags(*thread, T_THREAD_EXITED, T_THREAD_IDLE);
    thread->exit_seen.notify_all();
}

}  // namespace

t_thread* t_thread_create(const char* name)
{
    t_thread* thread = usb::page_new_with<t_thread>(0);
    if (!thread) {
        usb::print("***ERROR***: M_ALLOC() failed\n");
        return nullptr;
    }
    if (!thread->port.valid()) {
        usb::print("***ERROR***: CreateIoCompletionPort() failed\n");
        usb::page_delete(thread);
        return nullptr;
    }
    // A null name becomes empty; longer names are cut to 63 bytes.
    std::strncpy(thread->name, name ? name : "", sizeof thread->name - 1);
    try {
        thread->worker = std::thread(t_thread_proc, thread);
    } catch (const std::system_error&) {
        usb::print("***ERROR***: CreateThread() failed\n");
        usb::page_delete(thread);
        return nullptr;
    }
    return thread;
}

int t_thread_execute(t_thread* thread, t_thread_function function, std::uint64_t argument)
{
    // Refused once DEAD or EXITED is set.
    if (!thread || !function || (thread->flags.load() & (T_THREAD_DEAD | T_THREAD_EXITED)))
        return 0;
    thread->argument.store(argument);
    return thread->port.post(reinterpret_cast<std::uint64_t>(function)) ? 1 : 0;
}

int t_thread_destroy(t_thread* thread, std::uint32_t milliseconds)
{
    if (!thread)
        return 0;
    {
        std::lock_guard lock(thread->handoff);
        set_flags(*thread, T_THREAD_DEAD, 0);
        thread->argument.store(0);
    }
    // A worker that has already exited needs no stop post.
    if (!(thread->flags.load() & T_THREAD_EXITED) && !thread->port.post(0)) {
        usb::print("***ERROR***: PostQueuedCompletionStatus() failedY\n");
        return 0;
    }
    {
        std::unique_lock lock(thread->exit_mutex);
        auto exited = [&] { return (thread->flags.load() & T_THREAD_EXITED) != 0; };
        // wait_for with a predicate answers whether EXITED was seen in time; infinite_wait waits
        // with no limit.
        bool stopped = milliseconds == platform::infinite_wait
                           ? (thread->exit_seen.wait(lock, exited), true)
                           : thread->exit_seen.wait_for(lock, std::chrono::milliseconds(milliseconds), exited);
        if (!stopped) {
            usb::print("***ERROR***: WaitForSingleObject() failed\n");
            return 0;
        }
    }
    // join runs only after EXITED is seen, when the worker has only to release exit_mutex and
    // return.
    thread->worker.join();
    usb::page_delete(thread);
    return 1;
}

std::uint32_t t_thread_flags(const t_thread* thread) { return thread ? thread->flags.load() : 0; }
