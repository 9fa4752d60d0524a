// Framing of the legacy cameras' datagrams, both directions: byte 0 the
// datagram id, bytes 1-2 the payload length as a big-endian u16, then the
// payload.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datagram/time_source.h"

class ICameraInterface;

namespace oru {

enum : std::uint8_t { DATAGRAM_ID_REGISTER_TABLE = 0, DATAGRAM_ID_TEXT = 9 };

// The two kinds of exchange a link carries, as the link counts them: a
// datagram of id 0 is a register datagram, one of any other id a text datagram.
enum Datagram_kind : int { register_kind = 0, text_kind = 1 };
inline Datagram_kind kind_of(std::uint8_t datagram_id)
{
    return datagram_id == DATAGRAM_ID_REGISTER_TABLE ? register_kind : text_kind;
}

constexpr std::size_t datagram_header_size = 3;

// Longest payloads the camera sends: register replies and their exception
// datagrams, and text replies.
constexpr std::uint32_t register_payload_max = 255;
constexpr std::uint32_t text_reply_max = 4095;

// Each read waits this long; a stage of reads gives up after its budget.
constexpr std::uint32_t datagram_read_timeout_ms = 500;
constexpr std::uint32_t datagram_stage_budget_ms = 5000;
// A drain reads until one read this short brings nothing.
constexpr std::uint32_t datagram_drain_timeout_ms = 50;

inline std::uint16_t big_endian16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

inline void put_big_endian16(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

inline std::uint32_t little_endian32(const std::uint8_t* at)
{
    return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
}

// Whether a whole datagram (header included) is framed as a register reply:
// id 0 and a payload of at least 3 bytes whose data length (bytes 4-5) fits
// in it. An exception datagram is not, nor is a text reply sent with id 0.
inline bool framed_as_register_reply(const std::uint8_t* datagram, std::uint32_t size)
{
    return size >= datagram_header_size + 3 && datagram[0] == DATAGRAM_ID_REGISTER_TABLE &&
           big_endian16(datagram + 4) <= size - datagram_header_size - 3;
}

// Whether a whole datagram is framed as a register exception datagram: id 0,
// and empty or with its code in byte 5.
inline bool framed_as_register_exception(const std::uint8_t* datagram, std::uint32_t size)
{
    return (size == datagram_header_size || size >= 6) && datagram[0] == DATAGRAM_ID_REGISTER_TABLE;
}

inline void put_little_endian32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Payload length of a received header.
inline std::uint32_t datagram_payload_length(const std::uint8_t* header)
{
    return big_endian16(header + 1);
}

struct Stage_result {
    bool complete = false;
    std::uint32_t received = 0;
    bool overrun = false;  // the camera answered more than was asked
};

// Receives exactly count bytes: asks RecvData for all that is missing with a
// 500 ms time-out until nothing is, and fails once a call ends more than
// 5000 ms after began (the start of the wait the stage belongs to, so the
// stages of one wait share its budget). A camera that answers more than was
// asked fails the stage too.
Stage_result receive_stage(ICameraInterface& camera, TimeSource& time, std::uint8_t* buffer, std::uint32_t count,
                           std::uint32_t began);

// Drops whatever the link holds: short reads until one brings nothing (or a
// stage budget has passed, should the link never fall quiet). A failed
// exchange may leave its reply, or part of it, on the link, where the next
// request would take it for its own. Answers the bytes dropped.
std::uint32_t drain_link(ICameraInterface& camera, TimeSource& time);

}  // namespace oru
