// Prose moved into other scripts, for the benchmarks of Unicode manuals.
#pragma once

#include <string>

#include "text/utf8.h"

namespace tome::bench {

// A prose line's letters moved into another script by their place in the
// alphabet: 1 Cyrillic, 2 Greek, 3 CJK ideographs (two columns each, so only
// the line's first half is taken); 0 keeps the Latin.
inline std::string InScript(const std::string& line, int script) {
    static constexpr char32_t kFirst[] = {U'a', U'\u0430', U'\u03B1', U'\u4E00'};
    std::string out;
    const std::size_t length = script == 3 ? line.size() / 2 : line.size();
    for (std::size_t i = 0; i < length; ++i) {
        const char c = line[i];
        const char lower = static_cast<char>(c | 0x20);
        if (script == 0 || lower < 'a' || lower > 'z') {
            out += c == '{' ? "{{" : std::string(1, c);
            continue;
        }
        char32_t ch = kFirst[script] + static_cast<char32_t>(lower - 'a');
        if (script == 3) ch += static_cast<char32_t>(97 * (i % 64));
        text::AppendUtf8(out, ch);
    }
    return out;
}

}  // namespace tome::bench
