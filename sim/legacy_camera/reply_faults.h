// The bytes a camera sends back for one request, whole or damaged by an
// injected fault (kx_sim_legacy_camera.h's KX_SIM_LEGACY_FAULT_*).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sim/legacy_camera/registers.h"

namespace sim::legacy {

struct Reply_fault {
    int kind = 0;
    int value = 0;
};

// Injected faults, each for a number of datagrams of one id (-1: any). Not thread-safe.
class Fault_queue {
public:
    void add(int datagram_id, Reply_fault fault, int times);
    // The fault for the next datagram of this id, if one waits; it is used up.
    std::optional<Reply_fault> take(std::uint8_t datagram_id);
    void clear() { waiting_.clear(); }

private:
    struct Waiting {
        int datagram_id;
        Reply_fault fault;
        int times;
    };
    std::deque<Waiting> waiting_;
};

// A register reply: payload byte 0 the command echoed, bytes 1-2 the data
// length (big-endian), then the data; then the exception datagram (empty
// payload, or the command, 0 and the code).
struct Register_answer {
    std::uint8_t command = 0;
    std::vector<std::uint8_t> data;
    Exception exception = Exception::none;
};
std::vector<std::uint8_t> register_reply(Register_answer answer, const std::optional<Reply_fault>& fault);

// A text reply: the text followed by CR, LF and NUL.
std::vector<std::uint8_t> text_reply(const std::string& text, const std::optional<Reply_fault>& fault);

}  // namespace sim::legacy
