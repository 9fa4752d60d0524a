// Datagram framing of the legacy cameras, both directions: byte 0 the
// datagram id (0 register table, 9 text), bytes 1-2 the payload length as a
// big-endian u16, then the payload.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim::legacy {

inline constexpr std::uint8_t register_datagram = 0;
inline constexpr std::uint8_t text_datagram = 9;
inline constexpr std::size_t header_size = 3;

struct Datagram {
    std::uint8_t id = 0;
    std::vector<std::uint8_t> payload;
};

// Cuts the bytes a host sends into datagrams. Not thread-safe.
class Datagram_reader {
public:
    void add(std::span<const std::uint8_t> bytes);
    // The next whole datagram, once all its bytes came.
    std::optional<Datagram> next();
    void clear() { pending_.clear(); }

private:
    std::vector<std::uint8_t> pending_;
};

// Header and payload; length is what the header announces (normally the payload's size).
std::vector<std::uint8_t> datagram_bytes(std::uint8_t id, std::span<const std::uint8_t> payload, std::size_t length);
inline std::vector<std::uint8_t> datagram_bytes(std::uint8_t id, std::span<const std::uint8_t> payload) {
    return datagram_bytes(id, payload, payload.size());
}

// A register request: payload byte 0 the command, bytes 1-2 the data length
// (big-endian), bytes 3-6 the index (little-endian), then the data.
struct Register_request {
    std::uint8_t command = 0;
    std::uint32_t index = 0;
    std::vector<std::uint8_t> data;
};
// Null when the payload is too short to name a command and an index.
std::optional<Register_request> register_request(std::span<const std::uint8_t> payload);

}  // namespace sim::legacy
