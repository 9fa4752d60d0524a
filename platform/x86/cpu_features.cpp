// CPUID and XGETBV are instructions, not OS calls: one form serves both targets.
#include "platform/cpu_features.h"

#include <cpuid.h>

namespace platform {
namespace {

// XCR0 bits 1 and 2: the OS saves XMM and YMM state on a context switch.
constexpr unsigned long long ymm_state_saved = 0x6;

unsigned long long read_xcr0()
{
    unsigned int low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
}

Cpu_features detect()
{
    Cpu_features features;
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return features;
    features.ssse3 = (ecx & bit_SSSE3) != 0;
    const bool has_fma = (ecx & bit_FMA) != 0;
    const bool os_saves_ymm = (ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0 &&
                              (read_xcr0() & ymm_state_saved) == ymm_state_saved;
    if (!os_saves_ymm) return features;
    features.fma = has_fma;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) features.avx2 = (ebx & bit_AVX2) != 0;
    return features;
}

}  // namespace

const Cpu_features& cpu_features()
{
    static const Cpu_features features = detect();
    return features;
}

}  // namespace platform
