// Whether the vector colour kernels can run here.
#pragma once

#include "platform/cpu_features.h"
#include "unified_sdk_kernel/logger_record.h"

namespace oru {

// Logs AVX2's and FMA's presence ("This CPU does support AVX2!") at trace
// level and answers true only when both are there with the registers saved by
// the operating system. Tests pass their own features to force either road.
bool DetectExtendedInstructionSets(const kx::Logger_record& logger,
                                   const platform::Cpu_features& features = platform::cpu_features());

// "This CPU does support NAME!" or "This CPU does NOT support NAME!" at trace level.
void LogExtendedInstructionSetPresence(const kx::Logger_record& logger, bool present, const char* feature_name);

}  // namespace oru
