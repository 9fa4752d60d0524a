/*
 * Builds the default configuration of a simulated legacy camera and decides whether a
 * configuration can make one. default_config fills every text field through copy_text and sets the
 * numeric fields for a 640 by 480, 14-bit, single-tap camera. config_problem runs its checks in a
 * fixed order: interface type, text termination, geometry, CFA phase, pattern, rates, then flash.
 * It returns the first failure's message, or an empty string when every check passes.
 * factory_tables_size is shared by the flash check and by callers that need the bytes the factory
 * tap-balance tables take.
 */
#include "sim/legacy_camera/legacy_config.h"

#include <cstdio>
#include <cstring>

#include "sim/legacy_camera/flash_layout.h"

namespace sim::legacy {
namespace {

// snprintf writes at most N - 1 characters and then a NUL, so a text longer than the field is cut
// short rather than overflowing it; the "%s" format keeps any '%' in the text literal.
template <std::size_t N>
void copy_text(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}

// A field filled to its last byte with no NUL fails, because reading it as a C string would run
// past the array.
template <std::size_t N>
bool terminated(const char (&field)[N]) {
    return std::memchr(field, '\0', N) != nullptr;
}

// Any type other than the two named ones gets "USB 3.0"; default_config does not check the type
// itself.
const char* interface_name(int interface_type) {
    switch (interface_type) {
    case KX_SIM_LEGACY_FRAMEGRABBER:
        return "Camera Link";
    case KX_SIM_LEGACY_ETHERNET:
        return "GigE";
    default:
        return "USB 3.0";
    }
}

// Covers every character array in the configuration, including all three address lines and all
// nine entries of both matrices.
bool texts_terminated(const kx_sim_legacy_camera_config& c) {
    bool all = terminated(c.model) && terminated(c.serial_number) && terminated(c.name) &&
               terminated(c.firmware_version) && terminated(c.revision) && terminated(c.port_type) &&
               terminated(c.cfa_type) && terminated(c.ir_filter) && terminated(c.output_color_space);
    for (const auto& address : c.address) all = all && terminated(address);
    for (int i = 0; i < 9; ++i)
        all = all && terminated(c.color_correction_matrix[i]) && terminated(c.white_balance_matrix[i]);
    return all;
}

// The order matters: the evenness checks rely on taps already being 1, 2 or 4. For example, 4 taps
// with height 482 gives 482 % 4 = 2 and is refused; a 2-tap Ethernet camera at the default 14 bits
// is refused too.
std::string geometry_problem(const kx_sim_legacy_camera_config& c) {
    if (c.taps != 1 && c.taps != 2 && c.taps != 4) return "taps must be 1, 2 or 4";
    if (c.sensor_width < 2 || c.sensor_height < 2 || c.sensor_width > 16384 || c.sensor_height > 16384)
        return "sensor width and height must be 2 to 16384";
    if (c.taps > 1 && c.sensor_width % 2 != 0) return "2 and 4 taps need an even sensor width";
    if (c.taps == 4 && c.sensor_height % 4 != 0) return "4 taps need a sensor height that is a multiple of 4";
    if (c.bit_depth < 8 || c.bit_depth > 16) return "bit depth must be 8 to 16";
    if (c.interface_type == KX_SIM_LEGACY_ETHERNET && c.taps > 1 && c.bit_depth > 12)
        return "Ethernet cameras with 2 or 4 taps send 12-bit packed pixels: bit depth at most 12";
    return {};
}

// With the defaults, the flash is 1024 × 16 = 16384 bytes, and the single-tap tables need 0 of
// them.
std::string flash_problem(const kx_sim_legacy_camera_config& c) {
    if (c.flash_page_size < 64 || c.flash_page_size > 65536 || c.flash_pages < 1 || c.flash_pages > 4096)
        return "flash pages must be 64 to 65536 bytes, 1 to 4096 of them";
    if (c.tap_table_rows != 0 && (c.tap_table_rows < 4 || c.tap_table_rows > 1000))
        return "tap-balance tables must have 0 or 4 to 1000 rows";
    if (factory_tables_size(c) > c.flash_page_size * c.flash_pages) return "the tap-balance tables do not fit the flash";
    return {};
}

}  // namespace

kx_sim_legacy_camera_config default_config(int interface_type) {
    // Value-initialising zeroes every field, so any field not set below, such as cfa_phase,
    // pattern, frame_rate and calc_delay_ms, starts at zero.
    kx_sim_legacy_camera_config c{};
    c.interface_type = interface_type;
    copy_text(c.model, "M613");
    copy_text(c.serial_number, "LC0001");
    copy_text(c.name, "simulated legacy camera");
    copy_text(c.firmware_version, "3.2.1");
    copy_text(c.revision, "2.1");
    c.fpga_version = 0x1A2B;
    copy_text(c.port_type, interface_name(interface_type));
    copy_text(c.address[0], "board 0");
    copy_text(c.address[1], "channel 0");
    copy_text(c.address[2], "");
    c.sensor_width = 640;
    c.sensor_height = 480;
    c.bit_depth = 14;
    c.taps = 1;
    copy_text(c.cfa_type, "Bayer");
    copy_text(c.ir_filter, "IRCF");
    copy_text(c.output_color_space, "CCIR 709");
    for (int i = 0; i < 9; ++i) {
        // i % 4 == 0 selects elements 0, 4 and 8, the diagonal of a 3×3 row-major matrix, so both
        // matrices start as identity.
        copy_text(c.color_correction_matrix[i], i % 4 == 0 ? "1.0" : "0.0");
        copy_text(c.white_balance_matrix[i], i % 4 == 0 ? "1.0" : "0.0");
    }
    c.bayer_levels[0] = 1000;
    c.bayer_levels[1] = 2000;
    c.bayer_levels[2] = 3000;
    c.flash_page_size = 1024;
    c.flash_pages = 16;
    c.tap_table_rows = 8;
    return c;
}

std::string config_problem(const kx_sim_legacy_camera_config& c) {
    if (c.interface_type < KX_SIM_LEGACY_FRAMEGRABBER || c.interface_type > KX_SIM_LEGACY_USB)
        return "interface type must be 3, 4 or 5";
    if (!texts_terminated(c)) return "a text field has no terminating NUL";
    if (std::string problem = geometry_problem(c); !problem.empty()) return problem;
    if (c.cfa_phase < 0 || c.cfa_phase > 4) return "CFA phase must be 0 (monochrome) to 4";
    if (c.pattern != KX_SIM_LEGACY_PATTERN_RAMP && c.pattern != KX_SIM_LEGACY_PATTERN_BAYER_LEVELS)
        return "unknown pattern";
    // Writing !(frame_rate >= 0) also refuses NaN, which a plain frame_rate < 0 test would let
    // through.
    if (!(c.frame_rate >= 0) || c.calc_delay_ms < 0) return "frame rate and calculation delay must not be negative";
    return flash_problem(c);
}

// Single-tap cameras, or cameras with no table rows, need no flash. For example, 2 taps with 8
// rows gives directory_size + 2 × 8 × 3 × 4 = directory_size + 192 bytes.
int factory_tables_size(const kx_sim_legacy_camera_config& c) {
    if (c.taps == 1 || c.tap_table_rows == 0) return 0;
    return flash::directory_size + 2 * c.tap_table_rows * (c.taps + 1) * 4;
}

}  // namespace sim::legacy
