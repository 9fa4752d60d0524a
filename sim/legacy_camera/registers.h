// The camera's register table: what each entry holds, who may write it, and
// what a write does to the entries that follow from it (clock, taps, readout
// lines and times). Entries the camera lacks (the TDI entries, and the colour
// entries of a monochrome camera) answer BAD INDEX.
// Not thread-safe: the camera serialises the calls.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/legacy_camera/kx_sim_legacy_camera.h"
#include "sim/legacy_camera/readout.h"
#include "sim/legacy_camera/register_index.h"

namespace sim::legacy {

// Exception codes of the register protocol.
enum class Exception : std::uint8_t {
    none = 0,
    change = 17,              // the camera kept another value than the one written
    incomplete_data = 18,     // fewer bytes than the entry needs
    write_to_const = 19,
    bad_index = 20,           // no such entry
    write_to_read_only = 21,
    requires_calc = 22        // written; the camera recalculates before the next start
};

inline constexpr std::size_t attribute_size = 56;
// Attribute flag: the host may write the entry.
inline constexpr std::uint32_t attribute_writable = 0x1;
// Attribute data types (word 0 of the record).
inline constexpr std::uint32_t type_value = 3, type_coefficient_text = 6, type_text = 7;

class Register_map {
public:
    explicit Register_map(const kx_sim_legacy_camera_config& config);

    // Every entry back to its power-up value.
    void power_up();

    bool present(int index) const;
    // Data of a read: the u32 little-endian, or the text and its NUL.
    std::vector<std::uint8_t> read(int index) const;
    std::array<std::uint8_t, attribute_size> attribute(int index) const;
    // A write from the host: what the camera made of it.
    Exception write(int index, std::span<const std::uint8_t> data);

    // The camera's side: the value (a text's first four bytes), and a change made by the camera itself.
    std::uint32_t value(int index) const;
    std::string text(int index) const;  // empty for a value entry
    bool store(int index, std::uint32_t value);  // false for a text entry or a missing one
    // Lines the next image covers.
    Readout image_readout() const;

private:
    enum class Access : std::uint8_t { absent, constant, read_only, writable };
    struct Entry {
        Access access = Access::absent;
        std::uint32_t type = type_value;
        std::int32_t min = 0, max = 0, initial = 0;
        bool text_entry = false;
        bool needs_calc = false;
        std::string initial_text;
        std::uint32_t value = 0;
        std::string text;
    };

    void define_identity();
    void define_geometry();
    void define_acquisition();
    void define_settings();
    void define_colour();
    void constant(int index, std::uint32_t value);
    void constant_text(int index, const std::string& text, std::uint32_t type = type_text);
    void derived(int index);
    void writable(int index, std::int32_t min, std::int32_t max, std::int32_t initial, bool needs_calc = false);

    Exception write_text(Entry& entry, std::span<const std::uint8_t> data);
    Exception write_value(int index, std::uint32_t value);
    Exception keep_region_inside(int origin, int pixels, int size);
    void recalculate();

    kx_sim_legacy_camera_config config_;
    std::array<Entry, reg::count> entries_;
};

}  // namespace sim::legacy
