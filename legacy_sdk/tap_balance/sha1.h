// SHA-1 (FIPS 180-1): the digest that names a tap-balance table's contents.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tap_balance {

using Sha1_digest = std::array<std::uint8_t, 20>;

// Feeds bytes in any number of pieces; finish() pads and answers the digest in
// the standard output order. One object serves one message.
class Sha1 {
public:
    void update(const void* data, std::size_t size);
    Sha1_digest finish();

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 5> state_{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::array<std::uint8_t, 64> block_{};
    std::size_t block_used_ = 0;
    std::uint64_t message_bytes_ = 0;
};

}  // namespace tap_balance
