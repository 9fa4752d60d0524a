/*
 * Computes the SHA-1 digest of bytes supplied in pieces. update buffers input into a 64-byte block
 * and compresses each full block into the five-word state. finish appends the padding through
 * update itself, so the same buffering applies, then reads the state out. finish changes the
 * state, so a later update or finish hashes a different message.
 */
#include "legacy_sdk/tap_balance/sha1.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tap_balance {

namespace {

std::uint32_t big_endian_word(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

void Sha1::update(const void* data, std::size_t size)
{
    auto bytes = static_cast<const std::uint8_t*>(data);
    // The count is taken at the start of each update; finish reads it before it calls update for
    // the padding, so the encoded length covers only the caller's bytes.
    message_bytes_ += size;
    while (size > 0) {
        std::size_t taken = std::min(size, block_.size() - block_used_);
        std::memcpy(block_.data() + block_used_, bytes, taken);
        block_used_ += taken;
        bytes += taken;
        size -= taken;
        if (block_used_ == block_.size()) {
            compress(block_.data());
            block_used_ = 0;
        }
    }
}

Sha1_digest Sha1::finish()
{
    std::uint64_t message_bits = message_bytes_ * 8;
    const std::uint8_t stop = 0x80;
    update(&stop, 1);
    const std::uint8_t zero = 0;
    // Zeros fill the block until 56 of its 64 bytes are used, leaving room for the 8-byte length.
    // For a 60-byte message, the stop byte makes 61, three zeros complete and compress that block,
    // and 56 more zeros follow.
    while (block_used_ != 56)
        update(&zero, 1);
    std::uint8_t length[8];
    // The bit length is written most significant byte first.
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<std::uint8_t>(message_bits >> (56 - 8 * i));
    update(length, sizeof length);
    Sha1_digest digest;
    for (std::size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

void Sha1::compress(const std::uint8_t* block)
{
    std::uint32_t w[80];
    // The schedule takes 16 big-endian words from the block, then derives 64 more from XORs of
    // earlier words rotated by one bit.
    for (int t = 0; t < 16; ++t)
        w[t] = big_endian_word(block + 4 * t);
    for (int t = 16; t < 80; ++t)
        w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    auto [a, b, c, d, e] = state_;
    for (int t = 0; t < 80; ++t) {
        std::uint32_t f;
        std::uint32_t k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        std::uint32_t next = std::rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = next;
    }
    // The block's result is added to the state word by word, modulo 2^32.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

}  // namespace tap_balance
