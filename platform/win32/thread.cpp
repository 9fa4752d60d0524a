/*
 * Names the calling thread, reads its name back and gives its ID. The two description calls are
 * looked up in kernel32 at each use. Names are UTF-8 on this side and wide text on the system's
 * side.
 */
#include "platform/thread.h"

#include <windows.h>

#include <string>

namespace platform {

namespace {

// Both calls are recent (Windows 10 1607): looked up, so older systems still load the SDK.
using Set_description = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using Get_description = HRESULT(WINAPI*)(HANDLE, PWSTR*);

// kernel32 is loaded in every Windows process, so GetModuleHandleA finds it without loading
// anything.
void* kernel_function(const char* name)
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel ? reinterpret_cast<void*>(GetProcAddress(kernel, name)) : nullptr;
}

}  // namespace

void set_current_thread_name(const char* name)
{
    auto set = reinterpret_cast<Set_description>(kernel_function("SetThreadDescription"));
    if (!set)
        return;
    // A null name is set as an empty description.
    const char* text = name ? name : "";
    // A length of -1 makes the count include the terminating NUL, so wide.c_str() ends where the
    // converted text does.
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    set(GetCurrentThread(), wide.c_str());
}

std::string current_thread_name()
{
    auto get = reinterpret_cast<Get_description>(kernel_function("GetThreadDescription"));
    PWSTR wide = nullptr;
    // A missing function, a failed call or a null buffer all give an empty name.
    if (!get || FAILED(get(GetCurrentThread(), &wide)) || !wide)
        return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The length counts the NUL. When the conversion fails, one byte stands in so that the resize
    // below leaves an empty string.
    std::string name(length > 0 ? static_cast<std::size_t>(length) : 1u, '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, name.data(), length, nullptr, nullptr);
    // GetThreadDescription allocates the buffer, and the caller frees it with LocalFree.
    LocalFree(wide);
    name.resize(name.size() - 1);
    return name;
}

// The system's thread ID; it is unique only among threads that are running.
std::uint32_t current_thread_id() { return GetCurrentThreadId(); }

}  // namespace platform
