// Wide names to the 8-bit text of a code page: exact or refused, never a
// look-alike, in a single-byte code page and in UTF-8 alike.
#include "platform/win32/narrow_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr unsigned western = 1252;
constexpr unsigned utf8 = 65001;

struct Conversion {
    const char* label;
    const wchar_t* wide;
    unsigned code_page;
    bool exact;
    const char* text;  // the expected bytes when exact
};

const Conversion conversions[] = {
    {"ascii_in_western", L"kexon_oru_logger.dll", western, true, "kexon_oru_logger.dll"},
    {"umlaut_in_western", L"Kamera \u00DCmlaut", western, true, "Kamera \xDCmlaut"},
    {"cyrillic_in_western", L"\u041A\u0430\u043C\u0435\u0440\u0430", western, false, ""},
    {"best_fit_look_alike_in_western", L"\u0101.dll", western, false, ""},  // would become "a.dll"
    {"ascii_in_utf8", L"kexon_oru_logger.dll", utf8, true, "kexon_oru_logger.dll"},
    {"umlaut_in_utf8", L"Kamera \u00DCmlaut", utf8, true, "Kamera \xC3\x9Cmlaut"},
    {"cyrillic_in_utf8", L"\u041A\u0430", utf8, true, "\xD0\x9A\xD0\xB0"},
    {"lone_surrogate_in_utf8", L"a\xD800" L"b", utf8, false, ""},
    {"empty_in_western", L"", western, false, ""},
    {"empty_in_utf8", L"", utf8, false, ""},
};

class NarrowText : public testing::TestWithParam<Conversion> {};

TEST_P(NarrowText, IsExactOrRefused)
{
    const Conversion& conversion = GetParam();
    std::string text = "untouched";
    EXPECT_EQ(platform::narrow_exact(conversion.wide, conversion.code_page, text), conversion.exact);
    EXPECT_EQ(text, conversion.exact ? conversion.text : "untouched");
}

INSTANTIATE_TEST_SUITE_P(CodePages, NarrowText, testing::ValuesIn(conversions),
                         [](const testing::TestParamInfo<Conversion>& info) { return std::string(info.param.label); });

}  // namespace
