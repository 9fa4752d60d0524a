// Position of a virtual operation in its class's table, read from a pointer to
// member as the Itanium C++ ABI lays it out (gcc on Linux and mingw-w64): a
// virtual member is 1 + its byte offset in the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <typename MemberFunction>
std::ptrdiff_t vtable_slot(MemberFunction member)
{
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(MemberFunction) == sizeof(Representation));
    Representation representation;
    std::memcpy(&representation, &member, sizeof representation);
    if ((representation.pointer & 1) == 0)
        return -1;  // not virtual
    return static_cast<std::ptrdiff_t>((representation.pointer - 1) / sizeof(void*));
}
