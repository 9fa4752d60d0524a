// Frames of a stopped run may still be on their way once the camera has
// acknowledged "stop": in its pipeline, on the bus, in transfers the transport
// has not handed out yet. Counts alone cannot always tell them from the next
// run's (Run_boundary), so after a stop the acquisition thread reads and
// discards the stream until it has been quiet for the quiet time, and an arm
// waits for that. Quiet is only what a camera that was asked for data did not
// send: time in which the transport had no request at the device does not
// count. The boundary then holds whatever becomes of the next run's first frame.
// Thread-safe: the acquisition thread reads while callers stop, arm and close.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace camera_device {

class Stream_drain {
public:
    using Clock = std::chrono::steady_clock;

    // How long the stream must stay quiet after a stop before the stopped run
    // is taken to be over.
    explicit Stream_drain(Clock::duration quiet_time) : quiet_time_(quiet_time) {}

    // A run of the acquisition thread is to be posted; false when one reads already.
    bool post_run();
    // The camera was told to stop: what it still sends belongs to the stopped run.
    void stopped();
    // Waits until nothing of a stopped run can come any more (or no run reads):
    // true; false when the camera closes or the stream does not go quiet within limit.
    bool wait_drained(Clock::duration limit);
    // The camera is closing: waits end at once, now and from then on.
    void close();
    // Whether a run is posted or reads the stream.
    bool running();

    // The acquisition thread's side.
    // How long its next read may wait: never past the end of a drain's quiet
    // time, so that the drain ends once the stream has been quiet that long.
    Clock::duration read_wait();
    // A unit came: true when it belongs to a stopped run (the quiet starts again).
    bool discards_unit();
    // A read ended without data: the device had a request for all of its wait.
    void read_timed_out();
    // A read ended without data, and the device had no request to answer: the
    // stream's quiet starts again.
    void read_not_asked();
    // The run's reads fail (the device is closing or has left): it reads no more.
    void run_ended();

private:
    const Clock::duration quiet_time_;
    std::mutex mutex_;  // guards the members below
    std::condition_variable changed_;
    bool running_ = false;
    bool closed_ = false;
    bool draining_ = false;    // a run was stopped and its stream has not gone quiet yet
    Clock::time_point quiet_since_;  // while draining: the stop, or the last unit or unasked read after it
};

}  // namespace camera_device
