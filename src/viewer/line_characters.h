// The characters of a Unicode manual's text line, as the reader draws them
// and as a link's place counts them, in the writer and on the web page alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/unicode.h"

namespace tome::viewer {

// The end of the character that starts at byte `at` of a Unicode line's
// text (a tab as eight blanks): a code below 128 that another such code or
// the end follows stands alone, any other starts a grapheme cluster.
inline std::size_t CharacterEnd(std::string_view text, std::size_t at) {
    const bool ascii_next = at + 1 == text.size() || static_cast<std::uint8_t>(text[at + 1]) < 0x80;
    if (static_cast<std::uint8_t>(text[at]) < 0x80 && ascii_next) return at + 1;
    return text::NextGraphemeBoundary(text, at);
}

// The same character's end, with its width as the line drawer gives it: one
// column for a code below 128 that stands alone.
inline text::ClusterExtent CharacterAt(std::string_view text, std::size_t at) {
    const bool ascii_next = at + 1 == text.size() || static_cast<std::uint8_t>(text[at + 1]) < 0x80;
    if (static_cast<std::uint8_t>(text[at]) < 0x80 && ascii_next)
        return {at + 1, 1, static_cast<std::uint8_t>(text[at])};
    return text::NextCluster(text, at);
}

}  // namespace tome::viewer
