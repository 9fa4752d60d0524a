// Standard-library storage taken from the kernel's counted allocator, so the
// device manager's texts and lists count in the kernel's allocation total.
// The allocator refers to its binding: containers using it must be destroyed
// before the binding, which the owner's member order guarantees.
#pragma once

#include "unified_sdk_main/kernel_binding.h"

#include <cstddef>
#include <limits>
#include <new>
#include <string>

namespace kx {

template <class T>
class Kernel_allocator {
public:
    using value_type = T;

    explicit Kernel_allocator(const Kernel_binding& binding) : binding_(&binding) {}
    template <class U>
    Kernel_allocator(const Kernel_allocator<U>& other) : binding_(&other.binding())
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > std::numeric_limits<unsigned>::max() / sizeof(T))
            throw std::bad_array_new_length();
        void* buffer = binding_->services().aligned_mem_alloc(static_cast<unsigned>(count * sizeof(T)), alignof(T));
        if (!buffer)
            throw std::bad_alloc();
        return static_cast<T*>(buffer);
    }

    void deallocate(T* buffer, std::size_t) { binding_->services().aligned_mem_free(buffer); }

    const Kernel_binding& binding() const { return *binding_; }

    friend bool operator==(const Kernel_allocator& a, const Kernel_allocator& b) { return a.binding_ == b.binding_; }

private:
    const Kernel_binding* binding_;
};

using Kernel_string = std::basic_string<char, std::char_traits<char>, Kernel_allocator<char>>;

}  // namespace kx
