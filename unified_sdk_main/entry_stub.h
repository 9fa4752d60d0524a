// Entry points bound by name at run time: one that cannot be found is replaced
// by a stub, so every bound pointer stays callable.
#pragma once

namespace kx {

template <class Function>
struct Entry_stub;

// Ignores its arguments and answers 0, null or nothing.
template <class Result, class... Arguments>
struct Entry_stub<Result (*)(Arguments...)> {
    static Result answer(Arguments...) { return Result(); }
};

// The entry point found, or the stub of its type when found is null.
template <class Function>
Function bind_entry(void* found)
{
    return found ? reinterpret_cast<Function>(found) : &Entry_stub<Function>::answer;
}

}  // namespace kx
