// Lines of the SDK front: the process-wide "ORU_SDK" logger, made on first use
// and freed by oru_destroy_sdk, under the source name "OruSDK".
#pragma once

#include "logging/oru_log.h"

namespace oru {

inline constexpr const char* sdk_logger_name = "ORU_SDK";

}  // namespace oru

#define SDK_LOG(level, ...) ORU_LOG_AS("OruSDK", ::oru::class_logger(::oru::sdk_logger_name), level, __VA_ARGS__)
