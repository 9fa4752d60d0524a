// The camera's flash and the "tb" text commands that reach it. The host
// works on one page at a time in camera memory: "tb g" loads a flash page
// there, "tb r" and "tb w" read and write its bytes (at most 8 a command),
// "tb s" saves it to a flash page, "tb p c" clears it. Numbers in commands
// and replies are lowercase hexadecimal. A command the camera cannot carry
// out is answered "tb error".
// Not thread-safe: the camera serialises the calls.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/legacy_camera/flash_layout.h"

namespace sim::legacy {

class Flash {
public:
    Flash(int page_size, int pages);

    // The reply to a text command whose first word is "tb".
    std::string command(const std::vector<std::string>& words);

    bool read(std::size_t address, std::span<std::uint8_t> bytes) const;
    bool write(std::size_t address, std::span<const std::uint8_t> bytes);
    // Erased flash with the factory tables laid out from address 0.
    void lay_out(const Tap_table& table_20mhz, const Tap_table& table_40mhz);
    // A fresh page in camera memory (power-up).
    void clear_memory();

private:
    std::string page_command(const std::vector<std::string>& words);
    std::string read_memory(const std::vector<std::string>& words);
    std::string write_memory(const std::vector<std::string>& words);
    std::uint8_t* flash_page(std::uint64_t page);

    std::size_t page_size_;
    std::size_t pages_;
    std::vector<std::uint8_t> flash_;
    std::vector<std::uint8_t> memory_;
};

}  // namespace sim::legacy
