// 8-bit text in the ANSI code page and back: the SDK's interfaces take and
// give 8-bit paths, while the system answers some of them in wide text.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The wide form of 8-bit text of the ANSI code page; empty on failure.
std::wstring widen(std::string_view text);

// The exact 8-bit form of wide text in a code page (the ANSI one:
// ansi_code_page()); false, with text unchanged, when the text is empty or
// some character has no such form.
bool narrow_exact(std::wstring_view wide, unsigned code_page, std::string& text);

// The process's ANSI code page (65001 where the system or the program's
// manifest selects UTF-8).
unsigned ansi_code_page();

// An existing path in 8-bit text of the ANSI code page: as given when every
// character has an exact form, else its short (8.3) form with the last name
// kept long where that has one. Empty when neither form can be written.
std::string narrow_path(std::wstring_view path);

}  // namespace platform
