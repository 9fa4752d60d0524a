/*
 * Builds and runs the simulated camera's register table. The constructor gives each entry its
 * access, range and initial value: constants, clamped writables, or derived read-only values.
 * power_up then copies the initial values in and recalculates the derived ones. A write is
 * clamped, keeps the region of interest inside the sensor, and for geometry and timing registers
 * clears CALC_STATE, recalculates, and reports requires_calc. Text entries read as NUL-terminated
 * bytes and other entries as 4 little-endian bytes. Entries never defined stay absent, which is
 * the case for the colour registers of a monochrome camera.
 */
#include "sim/legacy_camera/registers.h"

#include <algorithm>
#include <cstring>

namespace sim::legacy {
namespace {

// A text register holds 32 bytes, with no room kept for a terminator.
constexpr std::size_t longest_text = 32;

// Packs the text's first four bytes little-endian, padding with zeros. For example, "2.1" becomes
// the bytes '2', '.', '1', 0.
std::uint32_t text_word(const std::string& text) {
    std::uint8_t bytes[4]{};
    std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), 4));
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void put_u32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Maps taps to SENSOR_TAPS_IDX: 1 → 0, 2 → 1, 4 → 2. recalculate undoes this with 1 << index.
std::uint32_t log2_taps(int taps) { return taps == 4 ? 2 : taps == 2 ? 1 : 0; }

}  // namespace

namespace reg {

const char* name(int index) {
#define KX_SIM_LEGACY_REGISTER_NAME(name) #name,
    // Stringizes each X-macro name in enum order, so names[i] is the name of register i.
    static const char* const names[] = {KX_SIM_LEGACY_REGISTERS(KX_SIM_LEGACY_REGISTER_NAME)};
#undef KX_SIM_LEGACY_REGISTER_NAME
    return index >= 0 && index < count ? names[index] : nullptr;
}

}  // namespace reg

Register_map::Register_map(const kx_sim_legacy_camera_config& config) : config_(config) {
    define_identity();
    define_geometry();
    define_acquisition();
    define_settings();
    // With cfa_phase 0, the colour registers stay absent: they read as 0 and writes to them return
    // bad_index.
    if (config_.cfa_phase != 0) define_colour();
    power_up();
}

void Register_map::define_identity() {
    constant(reg::HOST_PORT_PROTOCOL, 1);
    constant_text(reg::FW_VERSION, config_.firmware_version);
    constant(reg::HW_VERSION, 3);
    constant_text(reg::HW_MODEL, config_.model);
    constant_text(reg::SERIAL_NUMBER, config_.serial_number);
    // CAMERA_NAME is the only writable text entry defined here. Its writes go through write_text,
    // which keeps at most 32 bytes.
    Entry& name = entries_[reg::CAMERA_NAME];
    name.access = Access::writable;
    name.type = type_text;
    name.max = static_cast<std::int32_t>(longest_text);
    name.text_entry = true;
    name.initial_text = config_.name;
    constant(reg::SVN_REVISION, text_word(config_.revision));
    constant(reg::HW_SKU, 0);
    constant(reg::FEATURESVALID, 1);
    constant(reg::FEATURELIST, 0);
    constant(reg::PIXEL_SIZE, 740);
    constant(reg::BITS_PER_PIXEL, static_cast<std::uint32_t>(config_.bit_depth));
    constant(reg::BYTES_PER_PIXEL, 2);
}

void Register_map::define_geometry() {
    const int width = config_.sensor_width, height = config_.sensor_height;
    constant(reg::H_SIZE, static_cast<std::uint32_t>(width));
    constant(reg::V_SIZE, static_cast<std::uint32_t>(height));
    // A true final argument marks needs_calc: writing the register clears CALC_STATE and
    // recalculates the derived values.
    writable(reg::H_BIN, 1, 8, 1, true);
    writable(reg::V_BIN, 1, 8, 1, true);
    writable(reg::H_ROI_ORIGIN, 0, width - 1, 0, true);
    writable(reg::H_ROI_PIXELS, 1, width, width, true);
    writable(reg::V_ROI_ORIGIN, 0, height - 1, 0, true);
    writable(reg::V_ROI_PIXELS, 1, height, height, true);
    const auto taps = static_cast<std::int32_t>(log2_taps(config_.taps));
    // The largest tap index is the configured one, so the host can choose fewer taps than the
    // sensor has but never more.
    writable(reg::SENSOR_TAPS_IDX, 0, taps, taps, true);
    writable(reg::CLOCK_SPEED_IDX, 0, 1, 0, true);
    // These registers are read-only, and recalculate sets them from the writable ones.
    for (int index : {reg::CLOCK_SPEED_VAL, reg::SENSOR_TAPS_VAL, reg::H_RO_PIXELS, reg::V_RO_LINES,
                      reg::READOUT_TIME, reg::FRAME_TIME, reg::FRAME_RATE, reg::EXPOSURE_ACTUAL, reg::CDS_GAIN_VAL})
        derived(index);
}

void Register_map::define_acquisition() {
    writable(reg::CAMERA_STATE, 0, 2, 0);
    derived(reg::EXPOSURE_STATE);
    writable(reg::TRIGGER_STATE, 0, 1, 0);
    writable(reg::EXPOSURE_TIME, 1, 10'000'000, 10'000, true);
    writable(reg::FRAME_COUNT, 0, 1'000'000, 0);
    derived(reg::CURRENT_FRAME);
    // Starts at 2; write sets it to 0 after any needs_calc write.
    writable(reg::CALC_STATE, 0, 2, 2);
    writable(reg::CAMERA_RESET, 0, 1, 0);
    writable(reg::HW_TRIG_SOURCE, 0, 2, 0);
    writable(reg::HW_TRIG_POLARITY, 0, 1, 0);
    writable(reg::SW_TRIG, 0, 1, 0);
    writable(reg::FPGA_INHIBIT, 0, 1, 0);
    writable(reg::IMAGE_METADATA, 0, 1, 0);
    writable(reg::SET_STROBE_DELAY, 0, 1'000'000, 0);
}

void Register_map::define_settings() {
    writable(reg::OP_MODE, 0, 3, 0);
    writable(reg::CDS_GAIN_IDX, 0, 3, 0);
    writable(reg::VGA_GAIN, 0, 1023, 0);
    writable(reg::OB_LEVEL, 0, 255, 0);
    writable(reg::COOLING_MODE, 0, 1, 0);
    // SENSOR_TEMP is read-only but not derived, so recalculate never changes it; only store does.
    Entry& temperature = entries_[reg::SENSOR_TEMP];
    temperature.access = Access::read_only;
    temperature.min = -40;
    temperature.max = 85;
    temperature.initial = 25;
    writable(reg::QX_OPTION_MODE, 0, 1, 0);
    writable(reg::TURBO_MODE, 0, 1, 0);
    writable(reg::SET_AMP_FILTER, 0, 1, 0);
    writable(reg::SET_AVG_MODE, 0, 3, 0);
}

void Register_map::define_colour() {
    for (int i = 0; i < 9; ++i) {
        constant_text(reg::CCM_1_1 + i, config_.color_correction_matrix[i], type_coefficient_text);
        constant_text(reg::DWB_1_1 + i, config_.white_balance_matrix[i], type_coefficient_text);
    }
    constant_text(reg::IR_FILTER, config_.ir_filter);
    constant_text(reg::CFA_TYPE, config_.cfa_type);
    constant(reg::CFA_PHASE, static_cast<std::uint32_t>(config_.cfa_phase));
    constant_text(reg::CCM_OUTPUT_COLOR_SPACE, config_.output_color_space);
}

// min, max and initial are all the value, so the attribute record reports it as its own range.
void Register_map::constant(int index, std::uint32_t value) {
    Entry& entry = entries_[index];
    entry.access = Access::constant;
    entry.min = entry.max = entry.initial = static_cast<std::int32_t>(value);
}

void Register_map::constant_text(int index, const std::string& text, std::uint32_t type) {
    // Ordinary text entries hold 32 bytes; coefficient texts report a maximum of 4.
    const auto longest = static_cast<std::int32_t>(type == type_text ? longest_text : 4);
    Entry& entry = entries_[index];
    entry.access = Access::constant;
    entry.type = type;
    entry.max = longest;
    entry.text_entry = true;
    entry.initial_text = text;
}

void Register_map::derived(int index) {
    entries_[index].access = Access::read_only;
    entries_[index].max = INT32_MAX;
}

void Register_map::writable(int index, std::int32_t min, std::int32_t max, std::int32_t initial, bool needs_calc) {
    Entry& entry = entries_[index];
    entry.access = Access::writable;
    entry.min = min;
    entry.max = max;
    entry.initial = initial;
    entry.needs_calc = needs_calc;
}

// Resets every entry to its initial value, including the writable name text, and only then
// recalculates, so the derived values match the reset settings.
void Register_map::power_up() {
    for (Entry& entry : entries_) {
        entry.value = static_cast<std::uint32_t>(entry.initial);
        entry.text = entry.initial_text;
    }
    recalculate();
}

bool Register_map::present(int index) const {
    return index >= 0 && index < reg::count && entries_[index].access != Access::absent;
}

std::vector<std::uint8_t> Register_map::read(int index) const {
    // A text entry reads as its bytes plus a terminating 0, up to 33 bytes. An absent index falls
    // through to 4 zero bytes, because value returns 0.
    if (present(index) && entries_[index].text_entry) {
        const std::string& text = entries_[index].text;
        std::vector<std::uint8_t> data(text.begin(), text.end());
        data.push_back(0);
        return data;
    }
    std::vector<std::uint8_t> data(4);
    put_u32(data.data(), value(index));
    return data;
}

// Record layout: type at byte 0, name in 36 bytes from byte 4 (truncated and NUL-terminated),
// writable flag at 40, then min, max and initial at 44, 48 and 52. A negative min is stored as its
// 32-bit two's complement, so SENSOR_TEMP's -40 becomes 0xFFFFFFD8. An absent index gives an
// all-zero record.
std::array<std::uint8_t, attribute_size> Register_map::attribute(int index) const {
    std::array<std::uint8_t, attribute_size> record{};
    if (!present(index)) return record;
    const Entry& entry = entries_[index];
    put_u32(&record[0], entry.type);
    std::snprintf(reinterpret_cast<char*>(&record[4]), 36, "%s", reg::name(index));
    put_u32(&record[40], entry.access == Access::writable ? attribute_writable : 0);
    put_u32(&record[44], static_cast<std::uint32_t>(entry.min));
    put_u32(&record[48], static_cast<std::uint32_t>(entry.max));
    put_u32(&record[52], static_cast<std::uint32_t>(entry.initial));
    return record;
}

Exception Register_map::write(int index, std::span<const std::uint8_t> data) {
    if (!present(index)) return Exception::bad_index;
    Entry& entry = entries_[index];
    if (entry.access == Access::constant) return Exception::write_to_const;
    if (entry.access == Access::read_only) return Exception::write_to_read_only;
    // Text writes skip the length check and the recalculation.
    if (entry.text_entry) return write_text(entry, data);
    // Fewer than 4 bytes are refused; any bytes beyond the fourth are ignored.
    if (data.size() < 4) return Exception::incomplete_data;
    const std::uint32_t value = data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    Exception result = write_value(index, value);
    // Recalculates even when the value was clamped, and a change result takes precedence over
    // requires_calc. For example, writing 10 to H_BIN keeps 8, returns change and leaves
    // CALC_STATE at 0.
    if (entry.needs_calc) {
        entries_[reg::CALC_STATE].value = 0;
        recalculate();
        if (result == Exception::none) result = Exception::requires_calc;
    }
    return result;
}

Exception Register_map::write_text(Entry& entry, std::span<const std::uint8_t> data) {
    const auto* begin = reinterpret_cast<const char*>(data.data());
    // The text ends at the first NUL or at the end of the data; anything over 32 bytes is cut off
    // and reported as change.
    std::string text(begin, std::find(begin, begin + data.size(), '\0'));
    const bool cut = text.size() > longest_text;
    text.resize(std::min(text.size(), longest_text));
    entry.text = text;
    return cut ? Exception::change : Exception::none;
}

Exception Register_map::write_value(int index, std::uint32_t value) {
    Entry& entry = entries_[index];
    const std::int64_t wanted = value;
    // The clamp is done in 64 bits, so 0xFFFFFFFF is compared as a large value and lands on max
    // rather than being read as -1. For example, V_ROI_ORIGIN = 500 on a 480-line sensor keeps 479
    // and returns change.
    const std::int64_t kept = std::clamp<std::int64_t>(wanted, entry.min, entry.max);
    entry.value = static_cast<std::uint32_t>(kept);
    Exception result = kept == wanted ? Exception::none : Exception::change;
    Exception region = Exception::none;
    if (index == reg::H_ROI_ORIGIN || index == reg::H_ROI_PIXELS)
        region = keep_region_inside(reg::H_ROI_ORIGIN, reg::H_ROI_PIXELS, config_.sensor_width);
    if (index == reg::V_ROI_ORIGIN || index == reg::V_ROI_PIXELS)
        region = keep_region_inside(reg::V_ROI_ORIGIN, reg::V_ROI_PIXELS, config_.sensor_height);
    // A region change wins over the clamp result, since both report change and the region result
    // also covers cases where the written value itself fit.
    return region == Exception::none ? result : region;
}

// The region never reaches past the sensor: its size gives way to its origin.
Exception Register_map::keep_region_inside(int origin, int pixels, int size) {
    // For example, with width 640, origin 600 and pixels 100, room is 40, so pixels becomes 40 and
    // change is returned.
    const auto room = static_cast<std::uint32_t>(size) - entries_[origin].value;
    if (entries_[pixels].value <= room) return Exception::none;
    entries_[pixels].value = room;
    return Exception::change;
}

std::uint32_t Register_map::value(int index) const {
    if (!present(index)) return 0;
    const Entry& entry = entries_[index];
    // A text entry's value is its first four bytes, packed as text_word packs them.
    return entry.text_entry ? text_word(entry.text) : entry.value;
}

std::string Register_map::text(int index) const { return present(index) ? entries_[index].text : std::string(); }

// Sets a value directly, bypassing access, range and region checks. It refuses absent and text
// entries, and recalculates afterwards.
bool Register_map::store(int index, std::uint32_t value) {
    if (!present(index) || entries_[index].text_entry) return false;
    entries_[index].value = value;
    recalculate();
    return true;
}

Readout Register_map::image_readout() const {
    // The sensor is read from both edges only with 4 taps on a non-Ethernet interface.
    const bool from_both_edges = value(reg::SENSOR_TAPS_VAL) == 4 && config_.interface_type != KX_SIM_LEGACY_ETHERNET;
    return readout(value(reg::V_SIZE), value(reg::V_ROI_ORIGIN), value(reg::V_ROI_PIXELS), value(reg::V_BIN),
                   from_both_edges);
}

// Worked defaults: clock index 0 gives 20 MHz with 1 tap, so 640 × 480 / 20 = 15360 µs of readout.
// The frame time is the larger of that and the 10000 µs exposure, so FRAME_RATE = 10^9 / 15360 =
// 65104 mHz. Including 1 in the max keeps the divisor nonzero. H_RO_PIXELS is always the full
// H_SIZE, never the region's width.
void Register_map::recalculate() {
    auto set = [&](int index, std::uint64_t v) { entries_[index].value = static_cast<std::uint32_t>(v); };
    const std::uint64_t clock_mhz = value(reg::CLOCK_SPEED_IDX) == 1 ? 40 : 20;
    set(reg::CLOCK_SPEED_VAL, clock_mhz * 1'000'000);
    set(reg::SENSOR_TAPS_VAL, 1u << value(reg::SENSOR_TAPS_IDX));
    set(reg::CDS_GAIN_VAL, 1u << value(reg::CDS_GAIN_IDX));
    set(reg::H_RO_PIXELS, value(reg::H_SIZE));
    // V_RO_LINES takes the image lines after binning and 4-tap mirroring, while READOUT_TIME uses
    // span, the number of sensor lines actually read.
    const Readout lines = image_readout();
    set(reg::V_RO_LINES, lines.lines);
    const std::uint64_t readout_us =
        std::uint64_t{value(reg::H_SIZE)} * lines.span / (clock_mhz * value(reg::SENSOR_TAPS_VAL));
    set(reg::READOUT_TIME, readout_us);
    set(reg::EXPOSURE_ACTUAL, value(reg::EXPOSURE_TIME));
    const std::uint64_t frame_us = std::max<std::uint64_t>({readout_us, value(reg::EXPOSURE_TIME), 1});
    set(reg::FRAME_TIME, frame_us);
    set(reg::FRAME_RATE, 1'000'000'000 / frame_us);  // millihertz
}

}  // namespace sim::legacy
