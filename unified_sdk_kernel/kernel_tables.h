// The kernel's function table (its fourteen services) and attribute table.
#pragma once

#include "unified_sdk_kernel/growable_array.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace kernel {

struct Function_row {
    const char* name;
    const char* prototype;
    const char* description;
    void* function;
};

struct Attribute_row {
    const char* name;
    const char* type;
    const char* description;
    std::int64_t (*value)();
};

// Built once, then only read. Rows live in counted memory; the object itself
// on the ordinary heap.
struct Kernel_tables {
    Kernel_tables();
    Growable_array<Function_row> functions;
    Growable_array<Attribute_row> attributes;
};

// The filled tables; null when counted memory cannot hold them.
std::unique_ptr<Kernel_tables> build_kernel_tables();

// The first row named exactly name (case-sensitive), or null.
template <class Row>
const Row* find_row(const Growable_array<Row>& rows, const char* name)
{
    if (!name)
        return nullptr;
    for (const Row& row : rows)
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

}  // namespace kernel
