#include "platform/win32/narrow_text.h"

#include <windows.h>

namespace platform {

namespace {

// The short form of an existing path; empty when the system has none.
std::wstring short_path(std::wstring_view path)
{
    std::wstring full(path);
    DWORD length = GetShortPathNameW(full.c_str(), nullptr, 0);
    if (length == 0)
        return {};
    std::wstring shorter(length, L'\0');
    length = GetShortPathNameW(full.c_str(), shorter.data(), length);
    if (length == 0 || length >= shorter.size())
        return {};
    shorter.resize(length);
    return shorter;
}

}  // namespace

std::wstring widen(std::string_view text)
{
    if (text.empty())
        return {};
    int size = static_cast<int>(text.size());
    int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length) != length)
        return {};
    return wide;
}

bool narrow_exact(std::wstring_view wide, unsigned code_page, std::string& text)
{
    if (wide.empty())
        return false;
    // UTF-8 takes neither the best-fit flag nor a used-default answer; there
    // the one loss is a character that is not valid (a lone surrogate).
    bool utf8 = code_page == CP_UTF8;
    DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    BOOL* used_default = utf8 ? nullptr : &lossy;
    int size = static_cast<int>(wide.size());
    int length = WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, used_default);
    if (length <= 0 || lossy)
        return false;
    std::string exact(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(code_page, flags, wide.data(), size, exact.data(), length, nullptr, nullptr) != length)
        return false;
    text = std::move(exact);
    return true;
}

unsigned ansi_code_page() { return GetACP(); }

std::string narrow_path(std::wstring_view path)
{
    std::string text;
    if (narrow_exact(path, ansi_code_page(), text))
        return text;
    if (!narrow_exact(short_path(path), ansi_code_page(), text))
        return {};
    // A module's file name keeps its long form: callers compare it.
    std::size_t long_cut = path.find_last_of(L"\\/");
    std::size_t short_cut = text.find_last_of("\\/");
    std::string name;
    if (long_cut != std::wstring_view::npos && short_cut != std::string::npos &&
        narrow_exact(path.substr(long_cut + 1), ansi_code_page(), name))
        text.replace(short_cut + 1, std::string::npos, name);
    return text;
}

}  // namespace platform
