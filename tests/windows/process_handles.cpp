#include "tests/windows/process_handles.h"

#include "platform/win32/narrow_text.h"

#include <windows.h>
#include <winternl.h>

#include <vector>

namespace windows_test {

namespace {

// The system's handle table (SystemExtendedHandleInformation): every handle
// of every process, with the process that holds it.
constexpr auto extended_handle_information = static_cast<SYSTEM_INFORMATION_CLASS>(64);

struct Handle_entry {
    PVOID object;
    ULONG_PTR process_id;
    ULONG_PTR handle;
    ULONG granted_access;
    USHORT creator_back_trace_index;
    USHORT object_type_index;
    ULONG attributes;
    ULONG reserved;
};

struct Handle_table {
    ULONG_PTR count;
    ULONG_PTR reserved;
    Handle_entry entries[1];
};

constexpr NTSTATUS info_length_mismatch = static_cast<NTSTATUS>(0xC0000004L);

// The system's handle table, empty when it cannot be read.
std::vector<ULONG_PTR> handle_table_copy()
{
    std::vector<ULONG_PTR> table(1 << 14);
    for (;;) {
        ULONG bytes = static_cast<ULONG>(table.size() * sizeof table[0]);
        NTSTATUS status = NtQuerySystemInformation(extended_handle_information, table.data(), bytes, &bytes);
        if (status == 0)
            return table;
        if (status != info_length_mismatch)
            return {};
        table.resize(table.size() * 2);  // the table grew meanwhile: ask again with more room
    }
}

// The kind of object a handle of this process names; empty when it names none (any more).
std::string kind_of(HANDLE handle)
{
    alignas(PUBLIC_OBJECT_TYPE_INFORMATION) char answer[1024];
    ULONG length = 0;
    if (NtQueryObject(handle, ObjectTypeInformation, answer, sizeof answer, &length) != 0)
        return {};
    const UNICODE_STRING& name = reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION*>(answer)->TypeName;
    std::string kind;
    platform::narrow_exact(std::wstring_view(name.Buffer, name.Length / sizeof(wchar_t)), CP_ACP, kind);
    return kind;
}

}  // namespace

std::map<std::string, std::size_t> process_handle_counts()
{
    std::vector<ULONG_PTR> copy = handle_table_copy();
    std::map<std::string, std::size_t> counts;
    if (copy.empty())
        return counts;
    const auto* table = reinterpret_cast<const Handle_table*>(copy.data());
    const ULONG_PTR self = GetCurrentProcessId();
    for (ULONG_PTR i = 0; i < table->count; ++i) {
        if (table->entries[i].process_id != self)
            continue;
        std::string kind = kind_of(reinterpret_cast<HANDLE>(table->entries[i].handle));
        if (!kind.empty())
            ++counts[kind];
    }
    return counts;
}

}  // namespace windows_test
