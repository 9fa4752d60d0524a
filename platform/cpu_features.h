// Processor features that select vector code paths. Thread-safe; read once.
#pragma once

namespace platform {

struct Cpu_features {
    bool ssse3 = false;
    bool avx2 = false;  // AVX2 with the OS saving the YMM registers
    bool fma = false;   // FMA with the OS saving the YMM registers
};

// What this processor and operating system support, detected on first call.
const Cpu_features& cpu_features();

}  // namespace platform
