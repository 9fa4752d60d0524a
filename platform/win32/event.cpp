/*
 * Auto-reset, initially unset Windows event: a satisfied wait resets it.
 */
#include "platform/event.h"

#include <windows.h>

namespace platform {

Event::Event() : handle_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

Event::~Event()
{
    if (handle_)
        CloseHandle(handle_);
}

bool Event::valid() const { return handle_ != nullptr; }

void Event::set() { SetEvent(handle_); }

bool Event::wait(std::uint32_t milliseconds)
{
    // Only WAIT_OBJECT_0 counts; a time-out or a failed wait gives false.
    return WaitForSingleObject(handle_, milliseconds == infinite_wait ? INFINITE : milliseconds) == WAIT_OBJECT_0;
}

void* Event::native_handle() const { return handle_; }

}  // namespace platform
