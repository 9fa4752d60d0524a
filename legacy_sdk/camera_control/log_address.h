// Addresses as the control's log lines print them: "0x%08x", the low 32 bits.
#pragma once

#include <cstdint>

namespace oru {

inline unsigned log_address(const void* pointer)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer));
}

template <typename Return, typename... Arguments>
unsigned log_address(Return (*function)(Arguments...))
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(function));
}

}  // namespace oru
