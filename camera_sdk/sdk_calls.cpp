#include "camera_sdk/sdk_calls.h"

#include <mutex>

#include "platform/call_gate.h"

namespace camera_sdk {

namespace {

// Never destroyed: a thread left to end by itself may still leave it while the
// process exits.
platform::Call_gate& sdk_gate()
{
    static platform::Call_gate* gate = new platform::Call_gate;
    return *gate;
}

// The calls this thread is inside: a callback that closes the SDK runs inside
// the thread that calls it.
thread_local int calls_held = 0;

thread_local bool sdk_thread = false;

std::mutex& close_turns()
{
    static std::mutex* turns = new std::mutex;
    return *turns;
}

}  // namespace

Sdk_call::Sdk_call() : entered_(sdk_gate().enter())
{
    if (entered_)
        ++calls_held;
}

Sdk_call::~Sdk_call()
{
    if (!entered_)
        return;
    --calls_held;
    sdk_gate().leave();
}

void mark_sdk_thread() { sdk_thread = true; }

bool on_sdk_thread() { return sdk_thread; }

Sdk_close_turn::Sdk_close_turn() : taken_(true)
{
    if (sdk_thread)
        taken_ = close_turns().try_lock();
    else
        close_turns().lock();
}

Sdk_close_turn::~Sdk_close_turn()
{
    if (taken_)
        close_turns().unlock();
}

void close_sdk_calls() { sdk_gate().close(); }

void wait_for_sdk_calls() { sdk_gate().wait_for_calls(calls_held); }

void open_sdk_calls() { sdk_gate().open(); }

}  // namespace camera_sdk
