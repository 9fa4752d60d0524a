// A linearisation table of a colour pipeline: entry for sample v of channel c
// at index v x channels + c; only the low 16 bits of an entry are used.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace oru {

// The colour road looks samples up in three channels: blue, green and red.
inline constexpr std::uint32_t channel_table_channels = 3;

// Immutable once set: a pipeline swaps whole tables, readers keep theirs alive.
struct Channel_table {
    std::uint32_t channels = 0;
    std::uint32_t entries = 0;  // per channel: 2^bits
    std::vector<std::uint32_t> values;
};

// A copy of channels x 2^bits values; null for a null table, a channel count
// other than channel_table_channels, bits outside 1..16 or no memory for it.
std::shared_ptr<const Channel_table> copy_channel_table(const std::uint32_t* values, std::uint32_t channels,
                                                        std::int32_t bits);

}  // namespace oru
