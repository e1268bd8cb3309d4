/*
 * Converts names between the reader's byte strings and Windows UTF-16, and reads search lists and
 * paths. A name that decodes wholly as UTF-8 is transcoded; any other is read byte by byte through
 * code page 437. IsUtf8 checks the whole name before WideName decodes it, so a name is never read
 * partly one way and partly the other. Utf8Name goes back the other way, joining surrogate pairs.
 */
#include "platform/windows/names.h"

#include <cctype>

#include "text/cp437.h"
#include "text/utf8.h"

namespace tome::platform {

namespace {

// A code point from 0x10000 up becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving
// 0xD800 + 0x3D = 0xD83D, then 0xDC00 + 0x200 = 0xDE00.
void AppendUtf16(std::wstring& out, char32_t ch) {
    if (ch < 0x10000) {
        out.push_back(static_cast<wchar_t>(ch));
    } else {
        ch -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (ch >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (ch & 0x3FF)));
    }
}

bool IsUtf8(std::string_view name) {
    while (!name.empty()) {
        const text::Utf8Char c = text::DecodeUtf8Char(name);
        if (c.status != text::Utf8Char::kGood) return false;
        name.remove_prefix(c.length);
    }
    return true;
}

}  // namespace

std::wstring WideName(std::string_view name) {
    std::wstring wide;
    if (IsUtf8(name)) {
        while (!name.empty()) {
            const text::Utf8Char c = text::DecodeUtf8Char(name);
            AppendUtf16(wide, c.ch);
            name.remove_prefix(c.length);
        }
    } else {
        for (const char byte : name) {
            const auto code = static_cast<std::uint8_t>(byte);
            // Bytes below 0x80 pass through as themselves; only the upper half goes through the
            // code page table.
            AppendUtf16(wide, code < 0x80 ? code : text::Cp437ToUnicode(code));
        }
    }
    return wide;
}

std::string Utf8Name(std::wstring_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char32_t ch = static_cast<char16_t>(name[i]);
        // A high surrogate is joined only with a low one right after it; otherwise it goes to
        // AppendUtf8 as its own code.
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < name.size()) {
            const char32_t low = static_cast<char16_t>(name[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                ch = 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        text::AppendUtf8(out, ch);
    }
    return out;
}

std::vector<std::string> SplitDirectoryList(std::string_view dirs) {
    std::vector<std::string> found;
    std::string dir;
    bool quoted = false;
    auto end_entry = [&] {
        if (!dir.empty()) found.push_back(dir);
        dir.clear();
    };
    for (const char ch : dirs) {
        if (ch == '"') {
            quoted = !quoted;
        } else if (!quoted && (ch == ';' || (ch == ':' && dir.size() != 1))) {
            end_entry();
        } else {
            dir += ch;
        }
    }
    end_entry();
    return found;
}

bool IsAbsoluteWindowsPath(std::string_view name) {
    auto separator = [](char ch) { return ch == '\\' || ch == '/'; };
    if (name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
        separator(name[2]))
        return true;
    // Exactly two separators and then a name: "\\server" counts, "///x" does not.
    return name.size() >= 3 && separator(name[0]) && separator(name[1]) && !separator(name[2]);
}

}  // namespace tome::platform
