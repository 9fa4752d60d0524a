/*
 * Builds the reply bytes for one register or text request and damages them as an injected fault
 * says. Fault_queue holds the faults waiting to be used, in the order they were added, and take
 * hands out at most one per datagram. register_reply and text_reply get that fault, if any, and
 * apply only the branch for its kind, since a Reply_fault carries a single kind. Both replies are
 * made by datagram_bytes, with a payload that may be resized, re-addressed or cut short first.
 */
#include "sim/legacy_camera/reply_faults.h"

#include <algorithm>

#include "sim/legacy_camera/datagram.h"
#include "sim/legacy_camera/kx_sim_legacy_camera.h"

namespace sim::legacy {
namespace {

// One past each "longest" size is the matching "oversize" size, so the long-reply and oversize
// faults sit on either side of the same limit.
constexpr std::size_t longest_register_payload = 255;
constexpr std::size_t oversize_register_payload = 256;
constexpr std::size_t longest_text_payload = 4095;
constexpr std::size_t oversize_text_payload = 4096;

bool is(const std::optional<Reply_fault>& fault, int kind) { return fault && fault->kind == kind; }

// The reply datagram with its payload cut to half.
std::vector<std::uint8_t> truncated(std::uint8_t id, const std::vector<std::uint8_t>& payload) {
    auto bytes = datagram_bytes(id, payload);
    bytes.resize(header_size + payload.size() / 2);
    return bytes;
}

}  // namespace

void Fault_queue::add(int datagram_id, Reply_fault fault, int times) {
    // A count of zero or less adds nothing.
    if (times > 0) waiting_.push_back({datagram_id, fault, times});
}

std::optional<Reply_fault> Fault_queue::take(std::uint8_t datagram_id) {
    // Entries are searched in the order they were added, so an earlier entry for any id (-1) is
    // used before a later one for this exact id.
    const auto found = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) {
        return w.datagram_id < 0 || w.datagram_id == datagram_id;
    });
    if (found == waiting_.end()) return std::nullopt;
    // The fault is copied out before erase, which invalidates found.
    const Reply_fault fault = found->fault;
    if (--found->times == 0) waiting_.erase(found);
    return fault;
}

std::vector<std::uint8_t> register_reply(Register_answer answer, const std::optional<Reply_fault>& fault) {
    if (is(fault, KX_SIM_LEGACY_FAULT_EXCEPTION)) answer.exception = static_cast<Exception>(fault->value);
    // Drops the last two data bytes, or all of them when there are fewer than two; the length
    // field below follows the shortened size.
    if (is(fault, KX_SIM_LEGACY_FAULT_SHORT_REPLY)) answer.data.resize(answer.data.size() >= 2 ? answer.data.size() - 2 : 0);
    // Pads the data to 252 bytes with zeros so that, with the 3-byte command and length header,
    // the payload is 255 bytes long.
    if (is(fault, KX_SIM_LEGACY_FAULT_LONG_REPLY)) answer.data.resize(longest_register_payload - 3, 0);
    // Flips bit 0x40 of the echoed command, e.g. 0x12 becomes 0x52; the exception datagram below
    // echoes the flipped value too.
    if (is(fault, KX_SIM_LEGACY_FAULT_WRONG_ECHO)) answer.command = static_cast<std::uint8_t>(answer.command ^ 0x40);
    std::size_t data_length = answer.data.size();
    if (is(fault, KX_SIM_LEGACY_FAULT_DATA_LENGTH)) data_length = 0xFFFF;
    // The length is big-endian: 4 data bytes give 0x00 0x04, and the data-length fault writes 0xFF
    // 0xFF whatever the data.
    std::vector<std::uint8_t> payload{answer.command, static_cast<std::uint8_t>(data_length >> 8),
                                      static_cast<std::uint8_t>(data_length)};
    payload.insert(payload.end(), answer.data.begin(), answer.data.end());
    // A truncated reply returns early, so no exception datagram follows it.
    if (is(fault, KX_SIM_LEGACY_FAULT_TRUNCATED)) return truncated(register_datagram, payload);
    if (is(fault, KX_SIM_LEGACY_FAULT_OVERSIZE)) payload.resize(oversize_register_payload, 0);
    auto bytes = datagram_bytes(register_datagram, payload);
    std::vector<std::uint8_t> exception;
    // The exception datagram is always appended; without an exception its payload is empty.
    if (answer.exception != Exception::none) exception = {answer.command, 0, static_cast<std::uint8_t>(answer.exception)};
    const auto exception_bytes = datagram_bytes(register_datagram, exception);
    bytes.insert(bytes.end(), exception_bytes.begin(), exception_bytes.end());
    return bytes;
}

std::vector<std::uint8_t> text_reply(const std::string& text, const std::optional<Reply_fault>& fault) {
    std::string body = text;
    // Keeps at most the first two characters, and the check below then leaves out CR, LF and NUL
    // as well.
    if (is(fault, KX_SIM_LEGACY_FAULT_SHORT_REPLY)) body.resize(std::min<std::size_t>(body.size(), 2));
    // 4092 characters plus CR, LF and NUL make a 4095-byte payload.
    if (is(fault, KX_SIM_LEGACY_FAULT_LONG_REPLY)) body.resize(longest_text_payload - 3, ' ');
    std::vector<std::uint8_t> payload(body.begin(), body.end());
    if (!is(fault, KX_SIM_LEGACY_FAULT_SHORT_REPLY)) payload.insert(payload.end(), {'\r', '\n', '\0'});
    // The wrong-echo fault sends the text under the register datagram's id.
    const std::uint8_t id = is(fault, KX_SIM_LEGACY_FAULT_WRONG_ECHO) ? register_datagram : text_datagram;
    if (is(fault, KX_SIM_LEGACY_FAULT_TRUNCATED)) return truncated(id, payload);
    if (is(fault, KX_SIM_LEGACY_FAULT_OVERSIZE)) payload.resize(oversize_text_payload, ' ');
    // Unlike the other faults, this one reaches datagram_bytes as an extra argument, 0xFFFF.
    if (is(fault, KX_SIM_LEGACY_FAULT_DATA_LENGTH)) return datagram_bytes(id, payload, 0xFFFF);
    return datagram_bytes(id, payload);
}

}  // namespace sim::legacy
