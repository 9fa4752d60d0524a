// The calls inside the camera API, counted so that closing the SDK unloads
// nothing they use. Every export runs inside one, and so do the API's own
// threads (hot-plug, acquisition) for as long as they run.
// Thread-safe; the count a thread holds is its own.
#pragma once

namespace camera_sdk {

// A call's stay inside the SDK; false while the SDK is closing.
class Sdk_call {
public:
    Sdk_call();
    ~Sdk_call();
    Sdk_call(const Sdk_call&) = delete;
    Sdk_call& operator=(const Sdk_call&) = delete;
    explicit operator bool() const { return entered_; }

private:
    bool entered_;
};

// Marks the calling thread, for the rest of its life, as one of the SDK's own
// (the hot-plug thread, an acquisition thread): the threads that run callbacks.
// Threads wait for one another (join, or wait for the calls inside to leave)
// in one order only, so that no two ever wait for each other: application
// threads for the SDK's; the hot-plug thread for acquisition threads; an
// acquisition thread for another only while that one is outside its callback
// (the frame callback lock); the device module's threads for none of these.
// So a thread of the SDK never joins the hot-plug thread and never waits for a
// close on another thread, the hot-plug thread calls its callbacks outside the
// SDK's calls, and an application or the hot-plug thread joins an acquisition
// thread only once outside them (a close of the SDK made from that thread's
// callback waits for those calls).
void mark_sdk_thread();
bool on_sdk_thread();

// A close's turn: closes of the SDK run one at a time. A thread of the SDK (a
// callback) never waits for the close of another thread, which may be
// waiting for it: it gets no turn while that close runs.
class Sdk_close_turn {
public:
    Sdk_close_turn();
    ~Sdk_close_turn();
    Sdk_close_turn(const Sdk_close_turn&) = delete;
    Sdk_close_turn& operator=(const Sdk_close_turn&) = delete;
    explicit operator bool() const { return taken_; }

private:
    bool taken_;
};

// Refuses new calls.
void close_sdk_calls();
// Waits until the calls of other threads have left.
void wait_for_sdk_calls();
// Takes calls again.
void open_sdk_calls();

}  // namespace camera_sdk
