// How parameter values travel through the untyped buffers of GetParameter and
// SetParameter: u32 values, wider answers checked against the buffer's size,
// and texts bounded by it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace oru {

// Names travel in at most this many bytes, terminator included.
constexpr std::uint64_t parameter_name_size = 32;
// A register text fills up to 32 bytes; with its terminator it needs one more.
constexpr std::uint64_t register_text_size = 33;

inline std::uint32_t load_u32(const void* in)
{
    std::uint32_t value = 0;
    std::memcpy(&value, in, sizeof value);
    return value;
}

inline bool store_u32(void* out, std::uint32_t value)
{
    std::memcpy(out, &value, sizeof value);
    return true;
}

// Answers wider than a u32 go out only when size says they fit. (u32 answers
// are written whatever size says, as callers have always been able to pass 0.)
template <typename T>
bool store_wide(void* out, std::uint64_t size, const T& value)
{
    if (size < sizeof value) return false;
    std::memcpy(out, &value, sizeof value);
    return true;
}

// Copies text into out: at most min(size, limit) bytes, the rest of them zero,
// always terminated. False when out holds no byte.
inline bool store_text(void* out, std::uint64_t size, const char* text, std::uint64_t limit)
{
    const std::uint64_t capacity = std::min(size, limit);
    if (capacity == 0) return false;
    auto* bytes = static_cast<char*>(out);
    std::memset(bytes, 0, static_cast<std::size_t>(capacity));
    std::memcpy(bytes, text, strnlen(text, static_cast<std::size_t>(capacity - 1)));
    return true;
}

}  // namespace oru
