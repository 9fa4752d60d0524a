/*
 * Builds register-table requests into fixed 256-byte buffers and checks reply and exception
 * datagrams by their declared lengths. It also maps exception codes to what a write's answer means
 * and formats command, exception and time texts for logs. put_request_head lays down the ten
 * leading bytes every request shares; the builders add the value or data after them.
 */
#include "register_table/register_datagrams.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace oru {

namespace {

// Fields up to the index: datagram id, length, command, data length.
void put_request_head(Register_request& request, std::uint8_t command, std::uint32_t index,
                      std::uint32_t data_bytes)
{
    // The length field counts from after the datagram header, and the data length includes the
    // four index bytes. A GET gives size 10 and data length 4; a SET of a u32 gives size 14 and
    // data length 8.
    request.size = 10 + data_bytes;
    request.bytes[0] = DATAGRAM_ID_REGISTER_TABLE;
    put_big_endian16(&request.bytes[1], request.size - datagram_header_size);
    request.bytes[3] = command;
    put_big_endian16(&request.bytes[4], 4 + data_bytes);
    put_little_endian32(&request.bytes[6], index);
}

// Writes into 64 bytes, so longer texts are cut; a format with one conversion ignores b.
std::string formatted(const char* format, int a, int b)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

Register_request register_request(std::uint8_t command, std::uint32_t index, std::uint32_t value)
{
    Register_request request;
    // Only SET carries a value; for any other command value is dropped and the request stays 10
    // bytes.
    bool carries_value = command == SYNC_TABLE_CMD_SET;
    put_request_head(request, command, index, carries_value ? 4 : 0);
    if (carries_value)
        put_little_endian32(&request.bytes[10], value);
    return request;
}

Register_request register_write_request(std::uint32_t index, const void* data, std::uint32_t count)
{
    Register_request request;
    // An oversized count, or a null data with bytes to copy, returns the empty request: size 0,
    // all bytes zero. A count of 0 still makes a 10-byte SET.
    if (count > register_write_max_bytes || (count && !data))
        return request;
    put_request_head(request, SYNC_TABLE_CMD_SET, index, count);
    if (count)
        std::memcpy(&request.bytes[10], data, count);
    return request;
}

Register_reply parse_register_reply(const std::uint8_t* datagram, std::uint32_t size)
{
    Register_reply reply;
    // Byte 3 is whatever the camera puts there: only the lengths guard the data.
    if (!framed_as_register_reply(datagram, size) || datagram_payload_length(datagram) + datagram_header_size != size)
        return reply;
    // Data starts at byte 6, and its length is taken from bytes 4 and 5 as sent, not from size.
    reply.valid = true;
    reply.data = datagram + 6;
    reply.data_length = big_endian16(datagram + 4);
    return reply;
}

int register_exception_code(const std::uint8_t* datagram, std::uint32_t size)
{
    if (size < datagram_header_size || datagram_payload_length(datagram) + datagram_header_size != size ||
        !framed_as_register_exception(datagram, size))
        return -1;
    // A header-only exception carries no code and counts as 0, meaning none.
    return size == datagram_header_size ? 0 : datagram[5];
}

Write_answer write_answer(int code)
{
    switch (code) {
    // Codes outside the named ones, INCOMPLETE DATA, BAD INDEX and -1 among them, fall to unsure.
    case 0:
    case SYNC_TABLE_EXCEPTION_REQUIRES_CALC: return Write_answer::taken;
    case SYNC_TABLE_EXCEPTION_CHANGE: return Write_answer::changed;
    case SYNC_TABLE_EXCEPTION_WRITE_TO_CONST:
    case SYNC_TABLE_EXCEPTION_WRITE_TO_READ_ONLY: return Write_answer::refused;
    default: return Write_answer::unsure;
    }
}

std::string SyncTableCommandName(int command)
{
    switch (command) {
    case SYNC_TABLE_CMD_GET: return "SYNC_TABLE_CMD_GET";
    case SYNC_TABLE_CMD_SET: return "SYNC_TABLE_CMD_SET";
    case SYNC_TABLE_CMD_UNREAD_COUNT: return "SYNC_TABLE_CMD_UNREAD_COUNT";
    case SYNC_TABLE_CMD_UNREAD_INDICES: return "SYNC_TABLE_CMD_UNREAD_INDICES";
    case SYNC_TABLE_CMD_GET_ATTRIBUTES: return "SYNC_TABLE_CMD_GET_ATTRIBUTES";
    case SYNC_TABLE_CMD_GET_DATAFLAGS: return "SYNC_TABLE_CMD_GET_DATAFLAGS";
    default: return formatted("UNKNOWN SYNC TABLE CMD:%d", command, 0);
    }
}

std::string exception_text(int code)
{
    switch (code) {
    case SYNC_TABLE_EXCEPTION_CHANGE: return "CHANGE EXCEPTION";
    case SYNC_TABLE_EXCEPTION_INCOMPLETE_DATA: return "INCOMPLETE DATA EXCEPTION";
    case SYNC_TABLE_EXCEPTION_WRITE_TO_CONST: return "WRITE TO CONST EXCEPTION";
    case SYNC_TABLE_EXCEPTION_BAD_INDEX: return "BAD INDEX EXCEPTION";
    case SYNC_TABLE_EXCEPTION_WRITE_TO_READ_ONLY: return "WRITE TO READ ONLY EXCEPTION";
    case SYNC_TABLE_EXCEPTION_REQUIRES_CALC: return "REQUIRES CALC EXCEPTION";
    default: return formatted("UNKNOWN EXCEPTION %d (0x%02x)", code, code);
    }
}

std::string TimestampText()
{
    using namespace std::chrono;
    // Milliseconds since the epoch modulo a day give the UTC time of day, below 86,400,000 and so
    // within unsigned. For example, 3,723,004 ms prints 01:02:03:004.
    auto since_midnight = duration_cast<milliseconds>(system_clock::now().time_since_epoch()) % hours(24);
    auto total = static_cast<unsigned>(since_midnight.count());
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%03u", total / 3600000 % 24, total / 60000 % 60,
                  total / 1000 % 60, total % 1000);
    return text;
}

}  // namespace oru
