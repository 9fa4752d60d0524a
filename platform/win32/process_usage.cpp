/*
 * Reports the current process's thread count and private bytes from system snapshots, giving 0
 * when a call fails.
 */
#include "platform/process_usage.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

namespace platform {

std::size_t process_thread_count()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    DWORD self = GetCurrentProcessId();
    std::size_t count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    // The snapshot lists the threads of every process, so only those owned by this process ID are
    // counted.
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == self;
    CloseHandle(snapshot);
    return count;
}

std::size_t process_private_bytes()
{
    // The commit charge: the private bytes (wine leaves the _EX form's PrivateUsage at 0).
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    // The plain counters structure is passed, with its own size in cb, so the call fills only the
    // fields it has.
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return counters.PagefileUsage;
}

}  // namespace platform
