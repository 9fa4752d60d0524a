// The register-table datagrams: requests the host sends, replies and
// exception datagrams the camera answers with.
//
// Request: 00, length (u16 big-endian), command, data length (u16 big-endian),
// index (u32 little-endian), then a value (u32 little-endian) or data bytes.
// Reply: 00, length, a byte not interpreted, data length, data. Exception: 00,
// length, and for a non-empty one the code in byte 5.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "datagram/datagram.h"
#include "register_table/sync_table_types.h"

namespace oru {

// Requests fit 256 bytes, so a byte write carries at most 246 data bytes.
constexpr std::uint32_t register_request_capacity = 256;
constexpr std::uint32_t register_write_max_bytes = register_request_capacity - 10;

struct Register_request {
    std::array<std::uint8_t, register_request_capacity> bytes{};
    std::uint32_t size = 0;
};

// GET and GET_ATTRIBUTES (10 bytes) or SET of a u32 value (14 bytes).
Register_request register_request(std::uint8_t command, std::uint32_t index, std::uint32_t value);

// SET of count data bytes (count + 10 bytes); size 0 when count exceeds 246.
Register_request register_write_request(std::uint32_t index, const void* data, std::uint32_t count);

// The data of a received reply datagram (header and payload). Empty when the
// datagram is not a register reply or its data length does not fit its payload.
struct Register_reply {
    bool valid = false;
    const std::uint8_t* data = nullptr;
    std::uint32_t data_length = 0;
};
Register_reply parse_register_reply(const std::uint8_t* datagram, std::uint32_t size);

// Code of a received exception datagram: 0 for none, -1 when malformed.
int register_exception_code(const std::uint8_t* datagram, std::uint32_t size);

// What the exception code answering a write says of it: taken as written
// (none, REQUIRES CALC), changed by the camera (CHANGE: it keeps a value of
// its own, such as one held to its limits), refused (WRITE TO CONST, WRITE TO
// READ ONLY: it kept its value), or not surely taken (INCOMPLETE DATA and
// codes not known here). BAD INDEX is not a write's answer but the exchange's
// failure.
enum class Write_answer { taken, changed, refused, unsure };
Write_answer write_answer(int code);

// Log texts: "SYNC_TABLE_CMD_GET" ... or "UNKNOWN SYNC TABLE CMD:%d";
// "CHANGE EXCEPTION" ... or "UNKNOWN EXCEPTION %d (0x%02x)".
std::string SyncTableCommandName(int command);
std::string exception_text(int code);

// The time of day in UTC as HH:MM:SS:mmm, for log lines.
std::string TimestampText();

}  // namespace oru
