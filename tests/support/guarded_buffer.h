// A buffer that ends where a guard page begins: a read or write past its last
// element faults at once instead of passing unnoticed.
#pragma once

#include "platform/page_memory.h"

#include <cstddef>
#include <new>
#include <span>

template <class T>
class Guarded_buffer {
public:
    explicit Guarded_buffer(std::size_t count) : count_(count)
    {
        const std::size_t page = platform::page_size();
        const std::size_t data_pages = (count * sizeof(T) + page - 1) / page;
        bytes_ = (data_pages + 1) * page;
        block_ = static_cast<unsigned char*>(platform::page_alloc(bytes_));
        if (!block_ || !platform::page_guard(block_ + data_pages * page, page))
            throw std::bad_alloc();
        data_ = reinterpret_cast<T*>(block_ + data_pages * page - count * sizeof(T));
    }
    ~Guarded_buffer() { platform::page_free(block_, bytes_); }
    Guarded_buffer(const Guarded_buffer&) = delete;
    Guarded_buffer& operator=(const Guarded_buffer&) = delete;

    T* data() { return data_; }
    std::size_t size() const { return count_; }
    std::span<T> span() { return {data_, count_}; }
    T& operator[](std::size_t i) { return data_[i]; }

private:
    std::size_t count_;
    std::size_t bytes_ = 0;
    unsigned char* block_ = nullptr;
    T* data_ = nullptr;
};
