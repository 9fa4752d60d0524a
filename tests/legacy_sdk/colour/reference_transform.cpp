/*
 * Computes, pixel by pixel, the bytes the colour transform should write, so a test can compare the
 * kernel's output with memcmp. reference_output chooses fused or separate arithmetic for each
 * pixel and passes each row through reference_row and reference_clamp. It then looks the value up
 * in the table when one is given, shifts it, and append packs the three results by output format.
 */
#include "tests/legacy_sdk/colour/reference_transform.h"

#include "tests/legacy_sdk/colour/f32_reference.h"

#include <algorithm>
#include <cmath>

namespace colour_test {

float reference_row(const oru::Matrix3& m, int r, const Samples& s, bool fused_steps)
{
    // Samples pair with the row reversed, s0 with row[2] and s2 with row[0], and each sum starts
    // from s2's product.
    const float s0 = s[0], s1 = s[1], s2 = s[2];
    const float* row = m.data() + 3 * r;
    if (fused_steps)
        return fused(s0, row[2], fused(s1, row[1], product(s2, row[0])));
    return sum(sum(product(s2, row[0]), product(s1, row[1])), product(s0, row[2]));
}

std::uint32_t reference_clamp(float value, bool nearest, std::uint32_t limit)
{
    if (std::isnan(value) || value < 0.0f)
        return 0;
    if (value >= 2147483648.0f)
        return limit;
    // Rounding to nearest makes 2.5 into 2 and 2.7 into 3, where truncation gives 2 for both.
    const auto integer = static_cast<std::int64_t>(nearest ? std::nearbyint(value) : std::trunc(value));
    return static_cast<std::uint32_t>(std::min<std::int64_t>(integer, limit));
}

namespace {

void append(std::vector<std::uint8_t>& out, std::uint32_t output_format, const std::uint32_t element[3])
{
    // Formats 1 and 2 saturate each value to one byte, other formats to two little-endian bytes,
    // and format 2 adds a zero fourth byte.
    const bool bytes = output_format == 1 || output_format == 2;
    for (int k = 0; k < 3; ++k) {
        if (bytes) {
            out.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(element[k], 255)));
        } else {
            const auto value = static_cast<std::uint16_t>(std::min<std::uint32_t>(element[k], 65535));
            out.push_back(static_cast<std::uint8_t>(value & 0xFF));
            out.push_back(static_cast<std::uint8_t>(value >> 8));
        }
    }
    if (output_format == 2)
        out.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> reference_output(const oru::Color_transform_settings& settings,
                                           const oru::Output_table* table, Road road,
                                           const std::vector<Samples>& pixels)
{
    // With a 4095 maximum and a 256-entry table the limit is 255, which keeps the lookup inside
    // the table.
    std::uint32_t limit = std::min<std::uint32_t>(settings.maximum_value, 65535);
    if (table)
        limit = std::min<std::uint32_t>(limit, static_cast<std::uint32_t>(table->size() - 1));
    // On the vector road, 61 pixels give 56 fused pixels and 5 truncated ones.
    const std::size_t groups_end = road == Road::vector ? pixels.size() / 8 * 8 : 0;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const bool in_group = i < groups_end;
        std::uint32_t element[3];
        for (int r = 0; r < 3; ++r) {
            std::uint32_t value =
                reference_clamp(reference_row(settings.coefficients, r, pixels[i], in_group), in_group, limit);
            if (table)
                value = (*table)[value] & 0xFFFF;
            // Row 0 lands in the last position, and a shift of 32 or more gives 0 instead of an
            // undefined shift.
            element[2 - r] = settings.shift >= 32 ? 0 : value >> settings.shift;
        }
        append(out, settings.output_format, element);
    }
    return out;
}

}  // namespace colour_test
