// SHA-1 (FIPS 180-1), for the hashes the camera's factory writes beside its
// tap-balance tables.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace sim::legacy {

std::array<std::uint8_t, 20> sha1(std::span<const std::uint8_t> message);

}  // namespace sim::legacy
