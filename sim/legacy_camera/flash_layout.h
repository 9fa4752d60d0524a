// The tap-balance tables as the camera's factory lays them into flash: a
// 57-byte directory (table count, then per table rows u16, columns u16, byte
// address u32 and a 20-byte SHA-1), then the rows of the 20 MHz table and of
// the 40 MHz table, each row mV and one gain per tap as little-endian floats.
// The hash covers taps and rows (u32 each), the mV column, then each tap's
// gain column, in that order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sim::legacy {

namespace flash {
inline constexpr int directory_size = 57;
inline constexpr int entry_size = 28;
inline constexpr std::uint8_t erased = 0xFF;
}  // namespace flash

struct Tap_table {
    int taps = 0;
    std::vector<float> mv;                  // one per row, ascending
    std::vector<std::vector<float>> gains;  // [tap][row]
    int rows() const { return static_cast<int>(mv.size()); }
};

// rows rows, mV evenly from 0 to 2000, every gain 1.0.
Tap_table flat_table(int rows, int taps);

std::array<std::uint8_t, 20> table_hash(const Tap_table& table);

// Directory and rows of both tables, from address 0.
std::vector<std::uint8_t> flash_tables(const Tap_table& table_20mhz, const Tap_table& table_40mhz);

}  // namespace sim::legacy
