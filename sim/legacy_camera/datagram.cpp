/*
 * Splits incoming bytes into id, length and payload datagrams, builds outgoing ones, and decodes
 * register request payloads. Datagram_reader keeps partial input in pending_ until next() can cut
 * a whole datagram from its front.
 */
#include "sim/legacy_camera/datagram.h"

#include <algorithm>

namespace sim::legacy {

void Datagram_reader::add(std::span<const std::uint8_t> bytes) { pending_.insert(pending_.end(), bytes.begin(), bytes.end()); }

std::optional<Datagram> Datagram_reader::next() {
    if (pending_.size() < header_size) return std::nullopt;
    // The length is big-endian: the header 09 00 05 needs 8 bytes in pending_ before next()
    // returns the datagram.
    const std::size_t length = std::size_t{pending_[1]} << 8 | pending_[2];
    if (pending_.size() < header_size + length) return std::nullopt;
    Datagram datagram{pending_[0], {pending_.begin() + header_size, pending_.begin() + header_size + length}};
    pending_.erase(pending_.begin(), pending_.begin() + header_size + length);
    return datagram;
}

std::vector<std::uint8_t> datagram_bytes(std::uint8_t id, std::span<const std::uint8_t> payload, std::size_t length) {
    std::vector<std::uint8_t> bytes(header_size + payload.size());
    bytes[0] = id;
    bytes[1] = static_cast<std::uint8_t>(length >> 8);
    bytes[2] = static_cast<std::uint8_t>(length);
    std::copy(payload.begin(), payload.end(), bytes.begin() + header_size);
    return bytes;
}

std::optional<Register_request> register_request(std::span<const std::uint8_t> payload) {
    if (payload.size() < 7) return std::nullopt;
    Register_request request;
    request.command = payload[0];
    const std::size_t data_length = std::size_t{payload[1]} << 8 | payload[2];
    request.index = payload[3] | payload[4] << 8 | payload[5] << 16 | static_cast<std::uint32_t>(payload[6]) << 24;
    // data_length counts the four index bytes, and the payload's real size caps it. For example,
    // data_length 8 in an 11-byte payload gives data bytes 7 to 10, and a data_length of 4 or less
    // gives no data.
    const std::size_t carried = std::min(payload.size() - 3, data_length);
    if (carried > 4) request.data.assign(payload.begin() + 7, payload.begin() + 3 + static_cast<std::ptrdiff_t>(carried));
    return request;
}

}  // namespace sim::legacy
