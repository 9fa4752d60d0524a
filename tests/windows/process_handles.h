// The handles the process holds, counted by kind, for tests that look for
// leaks of system objects. Windows only. Thread-safe.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace windows_test {

// Kind of object ("Thread", "Event", "Semaphore", ...) -> handles of that kind
// the process holds. Empty when the system cannot list them.
std::map<std::string, std::size_t> process_handle_counts();

}  // namespace windows_test
