// Frames of a stopped run may still be on their way once the camera has
// acknowledged "stop": in its pipeline, on the bus, in transfers the transport
// has not handed out yet. Counts cannot tell them from the next run's, so
// after a stop the acquisition thread reads and discards the stream until it
// has been quiet for a whole read begun after the stop, and an arm waits for
// that. The boundary then holds whatever becomes of the next run's first frame.
// Thread-safe: the acquisition thread reads while callers stop, arm and close.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace camera_device {

class Stream_drain {
public:
    // One read of the stream, as the acquisition thread begins it.
    struct Read {
        std::uint64_t stops = 0;  // stops known when it began
        bool discards = false;    // what it reads belongs to a stopped run
    };

    // A run of the acquisition thread is to be posted; false when one reads already.
    bool post_run();
    // The camera was told to stop: what it still sends belongs to the stopped run.
    void stopped();
    // Waits until nothing of a stopped run can come any more (or no run reads):
    // true; false when the camera closes or the stream does not go quiet within limit.
    bool wait_drained(std::chrono::milliseconds limit);
    // The camera is closing: waits end at once, now and from then on.
    void close();

    // The acquisition thread's side.
    Read begin_read();
    // A read begun as read ended without data: the stream was quiet all along.
    void quiet(const Read& read);
    // The run's reads fail (the device is closing or has left): it reads no more.
    void run_ended();
    // Whether a run is posted or reads the stream.
    bool running();

private:
    std::mutex mutex_;  // guards the members below
    std::condition_variable changed_;
    bool running_ = false;
    bool closed_ = false;
    std::uint64_t stops_ = 0;       // stops while a run reads
    std::uint64_t quiet_after_ = 0;  // the stops after which the stream went quiet
};

}  // namespace camera_device
