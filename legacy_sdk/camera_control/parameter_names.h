// Names of the ORU_PARAM_* and ORU_ATTR_* ids: for log lines and the NAME attribute.
#pragma once

#include <cstdint>

namespace oru {

// "UNKNOWN" for an id outside 0 to 72.
const char* oru_parameter_name(std::uint32_t id);
// "UNKNOWN" for an id outside 0 to 6.
const char* oru_attribute_name(std::uint32_t id);

}  // namespace oru
