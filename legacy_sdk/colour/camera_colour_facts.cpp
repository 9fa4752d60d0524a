#include "legacy_sdk/colour/camera_colour_facts.h"

#include "logging/oru_log.h"
#include "register_table/sync_table_types.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace oru {

namespace {

// A buffer register's bytes as text: the register table writes up to 32
// bytes and need not end them with a zero.
using Register_text = std::array<char, 33>;

bool read_text(SyncTable& table, int index, Register_text& text)
{
    text.fill('\0');
    return table.Get(index, text.data());
}

// The coefficient's text: up to the first zero byte, at most four characters.
// Read as a decimal number in every locale; what is no number reads 0. "nan"
// and "inf" are refused: the pipelines cannot use them.
std::optional<double> coefficient(const Register_text& text)
{
    const char* first = text.data();
    const char* last = std::find(first, first + 4, '\0');
    while (first != last && *first == ' ')
        ++first;
    if (first != last && *first == '+')
        ++first;
    double value = 0.0;
    if (std::from_chars(first, last, value).ec != std::errc())
        return 0.0;
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// A coefficient that cannot be read or used leaves the identity.
void read_matrix(SyncTable& table, const kx::Logger_record& logger, int first_index, double matrix[9])
{
    for (int k = 0; k < 9; ++k) {
        Register_text text;
        std::optional<double> value;
        if (read_text(table, first_index + k, text))
            value = coefficient(text);
        if (!value) {
            ORU_LOG(logger, log_error, "Failed to get a color matrix coefficient!");
            SetIdentityMatrix(matrix);
            return;
        }
        matrix[k] = *value;
    }
}

}  // namespace

void SetIdentityMatrix(double matrix[9])
{
    for (int k = 0; k < 9; ++k)
        matrix[k] = k % 4 == 0 ? 1.0 : 0.0;
}

void GetCameraCorrectionMatrix(SyncTable& table, const kx::Logger_record& logger, double matrix[9])
{
    read_matrix(table, logger, CCM_1_1, matrix);
}

void GetDefaultWhiteBalanceMatrix(SyncTable& table, const kx::Logger_record& logger, double matrix[9])
{
    read_matrix(table, logger, DWB_1_1, matrix);
}

std::uint32_t GetCfaPhase(SyncTable& table)
{
    std::uint32_t phase = 0;
    if (!table.Get(CFA_PHASE, &phase) || phase < 1 || phase > 4)
        return 0;
    return phase;
}

std::string GetOutputColorSpace(SyncTable& table, const kx::Logger_record& logger)
{
    Register_text text;
    if (!read_text(table, CCM_OUTPUT_COLOR_SPACE, text))
        text.fill('\0');
    ORU_LOG(logger, log_trace, "output color space is %s", text.data());
    return text.data();
}

void ConfigureColorPipelineOutputColorSpace(SyncTable& table, const kx::Logger_record& logger, ColorPipeline& camera,
                                            ColorPipeline& scratchpad)
{
    const std::string space = GetOutputColorSpace(table, logger);
    const bool xyz = space == "XYZ";
    if (!xyz && space != "CCIR 709")
        ORU_LOG(logger, log_error, "The color space has not been defined for this camera model/unit");
    camera.SetXyzOutputConversion(xyz);
    scratchpad.SetXyzOutputConversion(xyz);
}

}  // namespace oru
