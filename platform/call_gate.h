// The calls inside something that is about to go away (the SDK, a camera, a
// device): closing refuses new calls and waits for those inside before
// anything they use is released. Thread-safe.
#pragma once

#include <condition_variable>
#include <mutex>

namespace platform {

class Call_gate {
public:
    // A gate made closed takes no call until open().
    explicit Call_gate(bool open = true) : closing_(!open) {}

    // False once closing began; otherwise the caller must leave().
    bool enter();
    void leave();
    // Refuses new calls.
    void close();
    // Waits until only `own` calls remain inside (those the waiting thread
    // itself is making further up its stack).
    void wait_for_calls(int own = 0);
    // Takes calls again.
    void open();

private:
    std::mutex mutex_;
    std::condition_variable left_;
    int inside_ = 0;
    bool closing_;
};

// A call's stay inside a gate.
class Gate_call {
public:
    explicit Gate_call(Call_gate& gate) : gate_(gate), entered_(gate.enter()) {}
    ~Gate_call()
    {
        if (entered_)
            gate_.leave();
    }
    Gate_call(const Gate_call&) = delete;
    Gate_call& operator=(const Gate_call&) = delete;
    explicit operator bool() const { return entered_; }

private:
    Call_gate& gate_;
    bool entered_;
};

}  // namespace platform
