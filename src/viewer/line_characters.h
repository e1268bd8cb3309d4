// The characters of a Unicode manual's text line, as the reader draws them
// and as a link's place counts them, in the writer and on the web page alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/unicode.h"

namespace tome::viewer {

// Whether the byte `at` of a Unicode line's text is a code below 128 that
// stands alone: another such code or the end follows it. The line drawer
// puts such a code in its byte cell, one column wide.
inline bool StandsAlone(std::string_view text, std::size_t at) {
    const bool ascii_next = at + 1 == text.size() || static_cast<std::uint8_t>(text[at + 1]) < 0x80;
    return static_cast<std::uint8_t>(text[at]) < 0x80 && ascii_next;
}

// The end of the character that starts at byte `at` of a Unicode line's
// text (a tab as eight blanks): a code that stands alone, or a grapheme
// cluster.
inline std::size_t CharacterEnd(std::string_view text, std::size_t at) {
    return StandsAlone(text, at) ? at + 1 : text::NextGraphemeBoundary(text, at);
}

}  // namespace tome::viewer
