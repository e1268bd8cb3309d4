// Names on their way to Windows: UTF-8 from the system, code page 437 from
// the reader's screen and the manuscript.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/names.h"

namespace tome::platform {
namespace {

// Bytes that read as valid UTF-8 are taken as UTF-8, and any other bytes are read one by one as
// code page 437. So "r\x82sum\x82.txt", which is not valid UTF-8, gives 0xE9 for each \x82. The
// lone "\xc9" is a UTF-8 lead byte with no continuation, so it falls back to code page 437 and
// gives 0x2554.
TEST(WindowsNames, SoundUtf8IsReadAsUtf8AnythingElseAsCodePage437) {
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring wide;
    };
    // The four-byte UTF-8 case expects two wide units, a surrogate pair, so WideName yields UTF-16
    // and not one unit per character.
    const Case cases[] = {
        {"ASCII", "C:\\Temp\\out.txt", L"C:\\Temp\\out.txt"},
        {"UTF-8 from the system", "C:\\Users\\Jos\xc3\xa9",
         std::wstring(L"C:\\Users\\Jos") + wchar_t(0xE9)},
        {"typed in code page 437", "r\x82sum\x82.txt",
         std::wstring(L"r") + wchar_t(0xE9) + L"sum" + wchar_t(0xE9) + L".txt"},
        {"a box corner from a manuscript", "\xc9", std::wstring(1, wchar_t(0x2554))},
        {"beyond the basic plane", "\xf0\x9f\x98\x80",
         std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
        {"empty", "", L""},
    };
    // The case name is streamed into each failure so that the failing case can be told apart.
    for (const Case& c : cases) EXPECT_EQ(WideName(c.bytes), c.wide) << c.name;
}

TEST(WindowsNames, Utf16ComesBackAsUtf8) {
    EXPECT_EQ(Utf8Name(std::wstring(L"C:\\Users\\Jos") + wchar_t(0xE9)), "C:\\Users\\Jos\xc3\xa9");
    EXPECT_EQ(Utf8Name(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}), "\xf0\x9f\x98\x80");
    // Only valid UTF-8 survives the round trip. Bytes read as code page 437 come back as UTF-8 for
    // their character and not as their own byte.
    for (const std::string name : {"plain.txt", "caf\xc3\xa9", "\xe2\x95\x94 box"})
        EXPECT_EQ(Utf8Name(WideName(name)), name) << name;
}

// A semicolon always splits, and an empty entry such as the one between ";;" is dropped. A colon
// splits only when it does not follow a drive letter, so "manual:C:" splits at the first colon and
// not at the second. Quotes keep a semicolon inside an entry and are removed.
TEST(WindowsNames, SearchListsSplitAtSemicolonsAndAtColonsThatNameNoDrive) {
    using Dirs = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string list;
        Dirs dirs;
    };
    const Case cases[] = {
        {"PATH",
         "C:\\Windows\\system32;C:\\Windows;;D:/tools",
         {"C:\\Windows\\system32", "C:\\Windows", "D:/tools"}},
        {"the manual's directory first, with a colon",
         "Z:\\tmp\\manual:C:\\Windows;C:\\bin",
         {"Z:\\tmp\\manual", "C:\\Windows", "C:\\bin"}},
        {"a quoted directory with a semicolon", "\"C:\\a;b\";C:\\c", {"C:\\a;b", "C:\\c"}},
        {"relative entries stay, for the caller to skip", ".;bin:C:\\x", {".", "bin", "C:\\x"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitDirectoryList(c.list), c.dirs) << c.name;
}

// Only a drive letter followed by a slash or backslash, or exactly two backslashes before a name,
// counts as absolute. "C:bin", "\\Windows", three backslashes and the digit "1:" are all rejected.
TEST(WindowsNames, OnlyNamesThatDependOnNoCurrentDirectoryAreAbsolute) {
    for (const char* name : {"C:\\Windows", "d:/tools", "\\\\server\\share"})
        EXPECT_TRUE(IsAbsoluteWindowsPath(name)) << name;
    for (const char* name : {"", ".", "bin", "C:bin", "\\Windows", "/tmp", "\\\\\\x", "1:\\x"})
        EXPECT_FALSE(IsAbsoluteWindowsPath(name)) << name;
}

}  // namespace
}  // namespace tome::platform
