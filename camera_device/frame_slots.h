// The caller's Acquisition_buffer cut into frame slots, the free and ready
// queues that pass slots between the acquisition thread and the callers taking
// frames, and the slot currently handed out.
// Thread-safe: the acquisition thread delivers while caller threads arm, stop
// and take frames. Once stop() or retire() has returned no slot is written.
#pragma once

#include "camera_device/frame_assembler.h"
#include "platform/event.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace camera_device {

class Frame_slots {
public:
    Frame_slots() = default;
    Frame_slots(const Frame_slots&) = delete;
    Frame_slots& operator=(const Frame_slots&) = delete;

    // Retires the present slots, clears the stop flag and cuts buffer into
    // slots of slot_bytes. Slots within the first held_bytes of the buffer
    // (where the reply to "arm" lands) are kept back until a caller takes
    // frames, by which time the arming caller has read that reply. False (no slots at all) when
    // not one slot fits or the queues cannot be made.
    bool arm(std::uint8_t* buffer, std::uint64_t size, std::uint64_t slot_bytes, const Frame_geometry& geometry,
             bool metadata, std::uint64_t held_bytes);
    // Frames are no longer accepted; a waiter is released (once) by the stop
    // flag. Frames already ready can still be taken.
    void stop();
    // Forgets the slots: nothing is written into the buffer or taken from it any more.
    void retire();
    // The camera is closing: every waiter returns 0, now and from then on.
    void close();

    // The geometry of the slots while they accept frames.
    std::optional<Frame_geometry> accepting() const;
    // Copies a frame into a free slot (waiting up to 10 ms for one) and makes
    // it ready. False when the frame is dropped.
    bool deliver(const Assembled_frame& frame);

    // The next ready slot, waiting until one comes; 0 once a stop was seen
    // (the stop flag is then cleared).
    std::uint64_t wait_frame();
    // The next ready slot within milliseconds, else 0.
    std::uint64_t poll_frame(std::uint32_t milliseconds);
    // Callers inside wait_frame now: lets a caller see that another one waits.
    int waiting() const { return waiting_.load(); }

private:
    struct Slot_set;

    std::shared_ptr<Slot_set> slot_set() const;
    void release_held();
    bool hand_out(const std::shared_ptr<Slot_set>& set, std::uint64_t slot);

    mutable std::mutex mutex_;  // guards set_, accepting_, current_; held across a frame's copy into its slot
    std::shared_ptr<Slot_set> set_;
    std::vector<std::uint64_t> held_;  // slots of set_ kept back from the free queue
    bool accepting_ = false;
    std::uint64_t current_ = 0;  // the slot last handed out; the caller's until the next take

    platform::Event armed_;  // set at arm and at stop
    std::atomic<bool> stop_{false};
    std::atomic<bool> closed_{false};
    std::atomic<int> waiting_{0};
};

}  // namespace camera_device
