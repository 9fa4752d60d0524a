#include "camera_device/frame_slots.h"

#include "usb_driver/t_queue.h"

#include <cstring>

namespace camera_device {

namespace {

constexpr std::uint32_t free_slot_wait_ms = 10;
constexpr std::uint32_t ready_wait_step_ms = 100;

}  // namespace

struct Frame_slots::Slot_set {
    Frame_geometry geometry;
    bool metadata = false;
    t_queue* free_queue = t_queue_create(0, T_QUEUE_PORT);
    t_queue* ready_queue = t_queue_create(0, T_QUEUE_PORT);

    ~Slot_set()
    {
        t_queue_destroy(free_queue);
        t_queue_destroy(ready_queue);
    }
};

bool Frame_slots::arm(std::uint8_t* buffer, std::uint64_t size, std::uint64_t slot_bytes,
                      const Frame_geometry& geometry, bool metadata, std::uint64_t held_bytes)
{
    retire();
    stop_ = false;
    std::uint64_t count = slot_bytes ? size / slot_bytes : 0;
    if (!buffer || count == 0)
        return false;
    auto set = std::make_shared<Slot_set>();
    if (!set->free_queue || !set->ready_queue)
        return false;
    set->geometry = geometry;
    set->metadata = metadata;
    std::vector<std::uint64_t> held;
    for (std::uint64_t k = 0; k < count; ++k) {
        auto slot = reinterpret_cast<std::uint64_t>(buffer + k * slot_bytes);
        if (k * slot_bytes < held_bytes)
            held.push_back(slot);
        else
            t_enqueue(set->free_queue, slot);
    }
    {
        std::lock_guard lock(mutex_);
        set_ = std::move(set);
        held_ = std::move(held);
        accepting_ = true;
    }
    armed_.set();
    return true;
}

// A take is under way: the caller has read the reply to "arm".
void Frame_slots::release_held()
{
    std::lock_guard lock(mutex_);
    for (std::uint64_t slot : held_)
        t_enqueue(set_->free_queue, slot);
    held_.clear();
}

void Frame_slots::stop()
{
    std::shared_ptr<Slot_set> set;
    {
        std::lock_guard lock(mutex_);
        accepting_ = false;
        set = set_;
    }
    stop_ = true;
    if (set)
        t_enqueue(set->ready_queue, 0);
    armed_.set();
}

void Frame_slots::retire()
{
    std::shared_ptr<Slot_set> old;
    std::lock_guard lock(mutex_);
    old = std::move(set_);
    held_.clear();
    accepting_ = false;
    current_ = 0;
}

void Frame_slots::close()
{
    closed_ = true;
    stop();
    retire();
}

std::optional<Frame_geometry> Frame_slots::accepting() const
{
    std::lock_guard lock(mutex_);
    if (!accepting_)
        return std::nullopt;
    return set_->geometry;
}

bool Frame_slots::deliver(const Assembled_frame& frame)
{
    // The wait for a free slot is made without the lock, so that a caller
    // giving its slot back meanwhile is not held up and the frame not dropped.
    std::shared_ptr<Slot_set> set = slot_set();
    std::uint64_t slot = set ? t_dequeue_wait(set->free_queue, free_slot_wait_ms) : 0;
    if (!slot)
        return false;
    std::lock_guard lock(mutex_);
    if (set != set_)
        return false;  // the slots were replaced: this one is no longer to be written
    if (!accepting_ || frame.geometry != set_->geometry) {
        t_enqueue(set_->free_queue, slot);
        return false;
    }
    auto bytes = set_->metadata ? frame.bytes : frame.bytes.subspan(frame.block_bytes);
    std::memcpy(reinterpret_cast<void*>(slot), bytes.data(), bytes.size());
    t_enqueue(set_->ready_queue, slot);
    return true;
}

std::uint64_t Frame_slots::wait_frame()
{
    struct Waiting {
        std::atomic<int>& count;
        explicit Waiting(std::atomic<int>& c) : count(c) { ++count; }
        ~Waiting() { --count; }
    } waiting(waiting_);
    for (;;) {
        if (stop_.exchange(false) || closed_)
            return 0;
        auto set = slot_set();
        if (!set) {
            armed_.wait(ready_wait_step_ms);
            continue;
        }
        release_held();
        std::uint64_t slot = t_dequeue_wait(set->ready_queue, ready_wait_step_ms);
        if (slot && hand_out(set, slot))
            return slot;
    }
}

std::uint64_t Frame_slots::poll_frame(std::uint32_t milliseconds)
{
    release_held();
    auto set = slot_set();
    std::uint64_t slot = set ? t_dequeue_wait(set->ready_queue, milliseconds) : 0;
    return hand_out(set, slot) ? slot : 0;
}

std::shared_ptr<Frame_slots::Slot_set> Frame_slots::slot_set() const
{
    std::lock_guard lock(mutex_);
    return set_;
}

// Gives the previous slot back to the free queue and hands out the new one
// (0 for a poll that found none); false when the slots were replaced meanwhile.
bool Frame_slots::hand_out(const std::shared_ptr<Slot_set>& set, std::uint64_t slot)
{
    std::lock_guard lock(mutex_);
    if (!set || set != set_)
        return false;
    if (current_)
        t_enqueue(set->free_queue, current_);
    current_ = slot;
    return true;
}

}  // namespace camera_device
