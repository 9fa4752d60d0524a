/*
 * Decides whether the vector colour kernels can run by logging and combining the CPU's AVX2 and
 * FMA flags.
 */
#include "legacy_sdk/colour/instruction_sets.h"

#include "logging/oru_log.h"

#include <string>

namespace oru {

bool DetectExtendedInstructionSets(const kx::Logger_record& logger, const platform::Cpu_features& features)
{
    // Both presences are logged before the answer is formed, so the trace shows each one even when
    // the first is missing.
    LogExtendedInstructionSetPresence(logger, features.avx2, "AVX2");
    LogExtendedInstructionSetPresence(logger, features.fma, "FMA");
    return features.avx2 && features.fma;
}

void LogExtendedInstructionSetPresence(const kx::Logger_record& logger, bool present, const char* feature_name)
{
    const std::string text = std::string("This CPU ") + (present ? "does" : "does NOT") + " support " + feature_name + "!";
    logger.log(kx::log_trace, file_base_name(__FILE__), __LINE__, "OruCameraControlImpl::LogExtendedInstructionSetPresence", "%s",
               text.c_str());
}

}  // namespace oru
