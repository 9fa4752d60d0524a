// Talks to a simulated camera the way the bus hands it traffic.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/camera/frame_stream.h"
#include "sim/camera/sim_camera.h"

namespace sim_test {

// One command transfer (the text, its NUL, then the transfer's filler); the
// reply's bytes, or nullopt when the camera leaves it unanswered.
inline std::optional<std::vector<std::uint8_t>> send(sim::Sim_camera& camera, const std::string& text) {
    std::vector<std::uint8_t> transfer(text.begin(), text.end());
    transfer.push_back(0);
    transfer.resize(1024, 0xEE);
    return camera.command(transfer);
}

// The reply text of one command.
inline std::string ask(sim::Sim_camera& camera, const std::string& text) {
    const auto reply = send(camera, text);
    if (!reply || reply->empty() || reply->back() != 0) return "<malformed reply>";
    return std::string(reply->begin(), reply->end() - 1);
}

struct Unit {
    std::uint32_t prefix = 0;
    std::vector<std::uint8_t> data;  // the unit after its prefix
};

// The next unit, or nullopt when the camera has nothing to send now.
inline std::optional<Unit> pull(sim::Sim_camera& camera, sim::Data_answer* answer_out = nullptr) {
    std::vector<std::uint8_t> unit(sim::data_unit_size, 0xCD);
    const sim::Data_answer answer = camera.next_data(unit);
    if (answer_out) *answer_out = answer;
    if (answer.bytes == 0) return std::nullopt;
    Unit out;
    out.prefix = unit[0] | unit[1] << 8 | unit[2] << 16 | static_cast<std::uint32_t>(unit[3]) << 24;
    out.data.assign(unit.begin() + 4, unit.begin() + answer.bytes);
    return out;
}

inline std::uint32_t word32(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    const std::uint8_t* at = bytes.data() + 4 * index;
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Bus side that counts the camera's wake-ups and keeps its late replies.
struct Counting_link : sim::Bus_link {
    std::atomic<int> data_ready_calls{0};
    std::vector<std::string> late_replies;
    void data_ready() override { ++data_ready_calls; }
    void late_reply(std::vector<std::uint8_t> reply) override
    {
        late_replies.emplace_back(reply.begin(), std::find(reply.begin(), reply.end(), 0));
    }
};

}  // namespace sim_test
