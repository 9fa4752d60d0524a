#include "platform/completion_queue.h"

#include "platform/event.h"

#include <windows.h>

#include <atomic>

namespace platform {

namespace {

// Closing a port's handle does not wake its waiters everywhere (wine), so a
// close is a packet of its own, re-posted by each waiter that takes it.
OVERLAPPED close_packet{};

struct Port {
    HANDLE port;
    std::atomic<bool> closed{false};
    std::atomic<int> waiters{0};
};

Port& port_of(void* handle) { return *static_cast<Port*>(handle); }

}  // namespace

Completion_queue::Completion_queue() : handle_(nullptr)
{
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0);
    if (port)
        handle_ = new Port{port};
}

Completion_queue::~Completion_queue()
{
    if (!handle_)
        return;
    close();
    Port& port = port_of(handle_);
    while (port.waiters.load() != 0)
        Sleep(1);
    CloseHandle(port.port);
    delete &port;
}

bool Completion_queue::valid() const { return handle_ != nullptr; }

bool Completion_queue::post(std::uint64_t key)
{
    Port& port = port_of(handle_);
    return !port.closed.load() && PostQueuedCompletionStatus(port.port, 0, static_cast<ULONG_PTR>(key), nullptr);
}

Completion_queue::Got Completion_queue::get(std::uint64_t& key, std::uint32_t milliseconds)
{
    Port& port = port_of(handle_);
    ++port.waiters;  // before the check, so a destructor that saw no waiter finds none inside
    if (port.closed.load()) {
        --port.waiters;
        return Got::closed;
    }
    DWORD bytes = 0;
    ULONG_PTR packet_key = 0;
    OVERLAPPED* overlapped = nullptr;
    BOOL taken = GetQueuedCompletionStatus(port.port, &bytes, &packet_key, &overlapped,
                                           milliseconds == infinite_wait ? INFINITE : milliseconds);
    Got got = Got::timed_out;
    if (overlapped == &close_packet) {
        PostQueuedCompletionStatus(port.port, 0, 0, &close_packet);
        got = Got::closed;
    } else if (taken) {
        key = packet_key;
        got = Got::key;
    } else if (GetLastError() != WAIT_TIMEOUT) {
        got = Got::closed;
    }
    --port.waiters;
    return got;
}

int Completion_queue::waiters() const { return port_of(handle_).waiters.load(); }

void Completion_queue::close()
{
    Port& port = port_of(handle_);
    if (!port.closed.exchange(true))
        PostQueuedCompletionStatus(port.port, 0, 0, &close_packet);
}

}  // namespace platform
