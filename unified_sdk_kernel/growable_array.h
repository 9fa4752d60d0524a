// A growable array of plain rows whose storage comes from a given allocator.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kernel {

// Grows by half its capacity, at least to the size needed. Growth never
// throws: append answers false and leaves the array as it was.
// Thread contract: filled by one thread, then read from any.
template <class Row>
class Growable_array {
    static_assert(std::is_trivially_copyable_v<Row>);

public:
    using Allocate = void* (*)(unsigned int size, unsigned int alignment);
    using Release = int (*)(void* buffer);

    Growable_array(Allocate allocate, Release release) : allocate_(allocate), release_(release) {}
    Growable_array(const Growable_array&) = delete;
    Growable_array& operator=(const Growable_array&) = delete;
    ~Growable_array()
    {
        if (rows_)
            release_(rows_);
    }

    bool append(const Row& row)
    {
        if (size_ == capacity_ && !grow(std::max(capacity_ + capacity_ / 2, size_ + 1)))
            return false;
        rows_[size_++] = row;
        return true;
    }

    std::size_t size() const { return size_; }
    // Null past the end.
    const Row* at(std::size_t index) const { return index < size_ ? rows_ + index : nullptr; }
    const Row* begin() const { return rows_; }
    const Row* end() const { return rows_ + size_; }

private:
    bool grow(std::size_t capacity)
    {
        std::uint64_t bytes = static_cast<std::uint64_t>(capacity) * sizeof(Row);
        if (bytes > UINT_MAX)
            return false;
        auto* rows = static_cast<Row*>(allocate_(static_cast<unsigned int>(bytes), alignof(Row)));
        if (!rows)
            return false;
        if (size_)
            std::memcpy(rows, rows_, size_ * sizeof(Row));
        if (rows_)
            release_(rows_);
        rows_ = rows;
        capacity_ = capacity;
        return true;
    }

    Allocate allocate_;
    Release release_;
    Row* rows_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace kernel
