// A camera-interface object whose replies a test scripts: every datagram sent
// is recorded and may queue bytes to receive; a receive with nothing queued
// takes its whole time-out on the fake clock and answers 0.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "tests/legacy_sdk/support/idle_camera_interface.h"
#include "tests/legacy_sdk/support/fake_time.h"

using Bytes = std::vector<std::uint8_t>;

// Thread contract: one thread.
class Scripted_camera final : public Idle_camera_interface {
public:
    explicit Scripted_camera(Fake_time& time) : time_(time) {}

    // Called for every datagram sent, after it was recorded.
    std::function<void(Scripted_camera&, const Bytes&)> on_send;
    // Bytes SendData reports as taken; negative: all of them.
    int accept = -1;
    // Bytes one RecvData hands over at most.
    std::uint32_t chunk = 0xFFFFFFFF;
    // RecvData answers this many bytes more than asked (a faulty library).
    std::uint32_t overrun = 0;

    void queue(const Bytes& bytes) { incoming_.insert(incoming_.end(), bytes.begin(), bytes.end()); }
    const std::vector<Bytes>& sent() const { return sent_; }
    std::size_t pending_bytes() const { return incoming_.size(); }

    std::uint32_t SendData(std::uint32_t length, const void* data) override;
    std::uint32_t RecvData(std::uint32_t length, void* data, std::uint32_t timeout_ms) override;

private:
    Fake_time& time_;
    std::vector<Bytes> sent_;
    std::deque<std::uint8_t> incoming_;
};
