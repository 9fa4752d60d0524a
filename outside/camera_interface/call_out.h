// The library's calls into its user (the handlers, the connection callback),
// counted per thread, so an entry point can tell that it was called from
// inside one of them.
#pragma once

namespace camera_interface {

// Counts one call out on its thread for as long as it lives.
class Call_out {
public:
    Call_out();
    ~Call_out();
    Call_out(const Call_out&) = delete;
    Call_out& operator=(const Call_out&) = delete;

    // Whether this thread is inside such a call.
    static bool active();
};

}  // namespace camera_interface
