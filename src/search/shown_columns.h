// Where the characters of a line's plain text show on the page: the search
// paints its hit there, and only there.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "viewer/image.h"
#include "viewer/line_decode.h"

namespace tome::search {

// The length of the "[X" marker that opens a text, through its first "]";
// the text's length plus 1 when no "]" follows; 0 when the text does not
// begin with "[X".
int LinkMarkerLength(std::string_view text);
// How many characters at the start of a text line's text the page does not
// show: the "-C-" of a screen-only line, or a program link's marker. The
// page hides them only where the coded line opens with them, not behind a
// highlight code.
int HiddenPrefixLength(std::string_view text);

// column[q] is the screen column (1..80) where character q (1-based) of the
// line's text shows, or 0 where it does not show: in the hidden prefix, a
// tilde, scrolled off either edge, under the edge marks, or a phrase's
// letters that the page blanks where the phrase crosses the left edge.
struct ShownColumns {
    std::array<std::uint8_t, viewer::kMaxLineText + 1> column{};
};

// text is the line's text as LineText gives it without the highlight codes.
void MapShownColumns(const viewer::ManuscriptImage& image, int line, std::string_view text,
                     int hOffset, ShownColumns& shown);

}  // namespace tome::search
