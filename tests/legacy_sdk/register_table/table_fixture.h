// A register table talking to a scripted camera on a fake clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "register_table/sync_table.h"
#include "tests/legacy_sdk/support/captured_log.h"
#include "tests/legacy_sdk/support/scripted_camera.h"

inline Bytes le32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// A reply datagram carrying data, framed as the camera frames it.
inline Bytes reply(std::uint8_t command, const Bytes& data)
{
    auto payload = static_cast<std::uint32_t>(3 + data.size());
    Bytes datagram(6 + data.size());
    datagram[1] = static_cast<std::uint8_t>(payload >> 8);
    datagram[2] = static_cast<std::uint8_t>(payload);
    datagram[3] = command;
    datagram[4] = static_cast<std::uint8_t>(data.size() >> 8);
    datagram[5] = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), datagram.begin() + 6);
    return datagram;
}

inline Bytes value_reply(std::uint8_t command, std::uint32_t value) { return reply(command, le32(value)); }
inline Bytes no_exception() { return {0, 0, 0}; }
inline Bytes exception(std::uint8_t code) { return {0, 0, 3, 0, 0, code}; }

inline Bytes operator+(const Bytes& a, const Bytes& b)
{
    Bytes joined(a.size() + b.size());
    std::copy(b.begin(), b.end(), std::copy(a.begin(), a.end(), joined.begin()));
    return joined;
}

// The reply of a camera to a text command (such as the one a link settles with).
inline Bytes text_command_reply() { return {9, 0, 5, 'o', 'k', '\r', '\n', 0}; }

class Table_fixture : public ::testing::Test {
protected:
    Table_fixture() { table.SetCamera(&camera); }

    // Every register request is answered with these bytes.
    void answer_each(const Bytes& bytes)
    {
        answer_with([bytes](const Bytes&) { return bytes; });
    }
    // Every register request is answered by reply_for(request), every text
    // command as a camera answers it.
    void answer_with(std::function<Bytes(const Bytes&)> reply_for)
    {
        camera.on_send = [reply_for](Scripted_camera& scripted, const Bytes& request) {
            scripted.queue(request[0] == oru::DATAGRAM_ID_TEXT ? text_command_reply() : reply_for(request));
        };
    }
    std::size_t requests() const { return camera.sent().size(); }

    Captured_log log;
    Fake_time time;
    Scripted_camera camera{time};
    oru::SyncTable table{"camera 0", time};
};
