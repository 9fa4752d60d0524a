/*
 * Picks the 12-bit unpacking form. The form table is built once from the processor's reported
 * features, fastest first. unpack_12bit takes the first supported entry on its first call and
 * keeps it.
 */
#include "camera_device/unpack_12bit.h"

#include "platform/cpu_features.h"

#include <array>

namespace camera_device {

namespace {

std::array<Unpack_12bit_form, 3> detect_forms()
{
    const platform::Cpu_features& cpu = platform::cpu_features();
    return {{
        {"avx2", unpack_12bit_avx2, cpu.avx2},
        {"ssse3", unpack_12bit_ssse3, cpu.ssse3},
        {"portable", unpack_12bit_portable, true},
    }};
}

Unpack_12bit_fn fastest_form()
{
    for (const Unpack_12bit_form& form : unpack_12bit_forms())
        if (form.supported)
            return form.unpack;
    // Reached only if no entry is marked supported; the portable form needs no instruction set.
    return unpack_12bit_portable;
}

}  // namespace

std::span<const Unpack_12bit_form> unpack_12bit_forms()
{
    static const std::array<Unpack_12bit_form, 3> forms = detect_forms();
    return forms;
}

int unpack_12bit(std::uint16_t* out, const std::uint16_t* in, int words)
{
    // A local static is initialised once even when first calls race, so the choice is made a
    // single time.
    static const Unpack_12bit_fn chosen = fastest_form();
    return chosen(out, in, words);
}

}  // namespace camera_device
