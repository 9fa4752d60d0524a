// The caller's Acquisition_buffer cut into frame slots, the free and ready
// queues that pass slots between the acquisition thread and the callers taking
// frames, and the slot each caller thread holds.
// Thread-safe: the acquisition thread delivers while caller threads arm, stop
// and take frames. Once stop() or retire() has returned no slot is written.
#pragma once

#include "camera_device/frame_assembler.h"
#include "camera_device/run_boundary.h"
#include "platform/event.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace camera_device {

// Where the slots lie in the caller's buffer.
struct Slot_layout {
    std::uint8_t* first = nullptr;  // the first slot
    std::uint64_t pitch = 0;        // from one slot to the next
    std::uint64_t room = 0;         // bytes a frame may fill in its slot
    std::uint64_t count = 0;
};

// The camera's reply to "arm" lands at the buffer's start while frames may
// already stream, so the slots lie behind it. With metadata a slot's pitch is
// the frame's bytes + 16384, and the block room of each slot gives up those
// bytes: a buffer holds as many slots as without the reply, and a frame whose
// block is longer than 16384 - 128 bytes is not delivered.
constexpr std::uint64_t arm_reply_room = 128;
Slot_layout cut_slots(std::uint8_t* buffer, std::uint64_t size, const Frame_geometry& geometry, bool metadata);

// The run a frame belongs to, fixed when its first unit is read; run 0 for a
// stopped run's frame, which is followed through the stream but never delivered.
struct Frame_run {
    Frame_geometry geometry;
    std::uint64_t run = 0;
};

class Frame_slots {
public:
    Frame_slots() = default;
    Frame_slots(const Frame_slots&) = delete;
    Frame_slots& operator=(const Frame_slots&) = delete;

    // Retires the present slots, clears the stop flag and starts a run on the
    // slots of layout. False (no slots at all) when there is none or the
    // queues cannot be made.
    bool arm(const Slot_layout& layout, const Frame_geometry& geometry, bool metadata);
    // Frames are no longer accepted; a waiter is released (once) by the stop
    // flag, and polls no longer wait. Frames already ready can still be taken.
    void stop();
    // Forgets the slots: nothing is written into the buffer or taken from it any more.
    void retire();
    // The camera is closing: every waiter returns 0, now and from then on.
    void close();
    // The camera left the bus: as stop(), and polls no longer wait, even
    // after a later arm. Frames already ready can still be taken.
    void camera_left();

    // A frame with this count (none: unreadable) starts in the stream: its
    // run, when the slots take frames; run 0 with the stopped run's geometry
    // when it is taken for a stopped run's (Run_boundary; before an arm,
    // Stream_drain keeps the stopped run out).
    std::optional<Frame_run> frame_started(std::optional<std::uint32_t> frame_count);
    // A frame whose first unit was not recognised as one came (Run_boundary).
    void frame_unrecognised();
    // Copies a frame of run into a free slot (waiting up to 10 ms for one) and
    // makes it ready. False when the frame is dropped, or its run has ended.
    bool deliver(const Frame_run& run, const Assembled_frame& frame);

    // The next ready slot, waiting until one comes; 0 once a stop was seen
    // (the stop flag is then cleared).
    std::uint64_t wait_frame();
    // The next ready slot within milliseconds, else 0.
    std::uint64_t poll_frame(std::uint32_t milliseconds);
    // Whether frames are taken into the slots now: armed and not stopped.
    bool accepting() const;
    // Callers inside wait_frame now: lets a caller see that another one waits.
    int waiting() const { return waiting_.load(); }

private:
    struct Slot_set;

    std::shared_ptr<Slot_set> slot_set() const;
    bool hand_out(const std::shared_ptr<Slot_set>& set, std::uint64_t slot);

    // Guards set_, accepting_, boundary_, the geometries and taken_; held across a frame's copy into its slot.
    mutable std::mutex mutex_;
    std::shared_ptr<Slot_set> set_;
    bool accepting_ = false;
    Run_boundary boundary_;
    Frame_geometry run_geometry_;    // of the run armed last
    Frame_geometry bound_geometry_;  // of the run whose counts bound the stopped runs' frames
    std::uint64_t runs_ = 0;
    // The slot each caller thread took last: its own until its next take, so
    // that one caller's take never gives back a slot another one still reads.
    std::unordered_map<std::thread::id, std::uint64_t> taken_;

    platform::Event armed_;  // set at arm and at stop
    std::atomic<bool> stop_{false};
    std::atomic<bool> closed_{false};
    std::atomic<bool> left_{false};
    std::atomic<int> waiting_{0};
    std::atomic<int> polling_{0};
};

}  // namespace camera_device
