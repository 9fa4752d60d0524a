/*
 * Checks the Sha1 hasher against known digests and shows that feeding a message in pieces of any
 * size gives the digest of the whole. update may be called many times before finish returns the
 * 20-byte digest.
 */
#include "legacy_sdk/tap_balance/sha1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Lowercase hex, two digits per byte, to match the digest strings.
std::string hex(const tap_balance::Sha1_digest& digest)
{
    std::string text;
    for (std::uint8_t byte : digest) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

std::string digest_of(const std::string& message)
{
    tap_balance::Sha1 sha1;
    sha1.update(message.data(), message.size());
    return hex(sha1.finish());
}

struct Vector {
    std::string message;
    const char* digest;
};

// FIPS 180 examples, and lengths around the 55/56/64-byte padding edges.
const Vector vectors[] = {
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
    {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
    {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
};

}  // namespace

TEST(Sha1, MatchesTheStandardVectors)
{
    for (const Vector& vector : vectors)
        EXPECT_EQ(digest_of(vector.message), vector.digest) << vector.message.size() << " bytes";
}

TEST(Sha1, PiecesOfAnySizeGiveTheDigestOfTheWhole)
{
    const std::string message = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    // Piece sizes run from 1 byte up to the whole message. The last piece of each pass is whatever
    // remains, and std::min keeps it from running past the end.
    for (std::size_t piece = 1; piece <= message.size(); ++piece) {
        tap_balance::Sha1 sha1;
        for (std::size_t at = 0; at < message.size(); at += piece)
            sha1.update(message.data() + at, std::min(piece, message.size() - at));
        EXPECT_EQ(hex(sha1.finish()), "84983e441c3bd26ebaae4aa1f95129e5e54670f1") << piece;
    }
}
