// Puts one coded manuscript line on one screen row: margin, highlights,
// block runs, hidden prefixes, horizontal scrolling and the edge markers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/video.h"
#include "viewer/colours.h"
#include "viewer/image.h"
#include "viewer/line_decode.h"

namespace tome::viewer {

struct ViewState;

// Edge markers: text cut off on the left (shown in column 1 while the view
// is scrolled sideways) and on the right (the last column).
constexpr std::uint8_t kLeftEdgeMark = 174;   // «
constexpr std::uint8_t kRightEdgeMark = 175;  // »

// Where the characters of a drawn line's text (as LineText gives it without
// the highlight codes) stand on the row: column[q] is the column (from 1) of
// character q (1-based), or 0 where it does not show: in the hidden prefix, a
// tilde, scrolled off either edge, under an edge mark, or a phrase's letters
// blanked where the phrase crosses the left edge. In a Unicode manual's text
// line a character is a grapheme cluster, and width[q] holds the cells it
// takes (1 or 2); elsewhere width stays 0 and a character is a byte in a
// cell.
struct DrawnColumns {
    std::array<std::uint16_t, kMaxLineText + 1> column{};
    std::array<std::uint8_t, kMaxLineText + 1> width{};
};

// A Unicode manual's text line as the row shows it: the line's text (as
// LineText gives it), with the attribute of each byte, and the characters
// that need more than a byte cell, put after the row's cells.
struct UnicodeLine {
    static constexpr std::uint16_t kNoColumn = 0x100;  // hidden prefix, tilde
    std::string text;
    std::vector<std::uint16_t> attrs;  // per byte: an attribute, or kNoColumn
    using Placed = platform::ClusterCell;
    std::vector<Placed> placed;
};

class LineDrawer {
  public:
    // view may be null where no view exists yet; hOffset then counts as 0.
    LineDrawer(console::Video& video, LineDecoder& decoder, const Colours& colours,
               const ViewState* view)
        : video_(video), decoder_(decoder), colours_(colours), view_(view) {}

    // Draws line n over the whole of screen row r (every column) and sets
    // the decoder's line-kind flags. A line beyond lineCount is a blank row.
    // With drawn, records where the line's characters stand.
    void DrawLine(LineNumber n, int r, DrawnColumns* drawn = nullptr);
    // Draws a row of a laid-out paragraph (its text with highlight codes)
    // over the whole of screen row r, from the margin on, the columns of its
    // links (0 for none) in their colour.
    // The cells of a web address's link on a row: the first column, the one
    // past the last, and the address.
    struct AddressCells {
        int first, end;
        std::string_view address;
    };
    void DrawFlowRow(std::string_view text, int r, const std::vector<int>& link_columns,
                     const std::vector<AddressCells>& addresses);
    // A block line cut off at the right edge gets the edge mark, as a text
    // line does: in a manual with flowing text, whose code blocks are block
    // lines.
    void MarkCutBlocks() { markCutBlocks_ = true; }

  private:
    console::Video& video_;
    LineDecoder& decoder_;
    const Colours& colours_;
    const ViewState* view_;
    bool markCutBlocks_ = false;
    UnicodeLine unicode_;        // reused from line to line
    DrawnColumns links_record_;  // where a line's links are placed, when no record is asked for
};

}  // namespace tome::viewer
