#include "legacy_sdk/colour/output_table.h"

#include <cmath>

namespace oru {

namespace {

// The curve's steps keep their historic precisions (f32 on the linear segment,
// double on the power segment) so stored tables and images stay as they were.
std::uint32_t srgb_entry(std::uint32_t i, float maximum)
{
    const float x = static_cast<float>(i) / maximum;
    double y;
    if (static_cast<double>(x) <= 0.0031308)
        y = static_cast<double>(x * 12.92f);
    else
        y = 1.055 * std::pow(static_cast<double>(x), 1.0 / 2.4) - 0.055;
    const auto scaled = static_cast<std::int64_t>(static_cast<double>(maximum) * y);
    return static_cast<std::uint32_t>(scaled) & 0xFFFFu;
}

}  // namespace

std::shared_ptr<const Output_table> build_srgb_table(std::uint32_t bits)
{
    if (!valid_bit_depth(bits))
        return nullptr;
    const std::uint32_t entries = 1u << bits;
    const auto maximum = static_cast<float>(entries - 1);
    auto table = std::make_shared<Output_table>(entries);
    for (std::uint32_t i = 0; i < entries; ++i)
        (*table)[i] = srgb_entry(i, maximum);
    return table;
}

}  // namespace oru
