// The laid-out text of a manual with flowing text: its paragraphs filled
// into rows at the text width, every other line one row, laid out only
// around the view.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "viewer/flow_layout.h"
#include "viewer/image.h"
#include "viewer/line_decode.h"

namespace tome::viewer {

// The reading cap when the reader is not told another: text columns; 0
// stands for the whole width.
constexpr int kDefaultTextWidth = 100;

// A row of the layout: a unit (a paragraph, named by its first line, or a
// line that does not flow) and a row of it, from 0.
struct RowPlace {
    LineNumber line = 1;
    int row = 0;

    friend auto operator<=>(const RowPlace&, const RowPlace&) = default;
};

class FlowView {
  public:
    FlowView(const ManuscriptImage& image, LineDecoder& decoder)
        : image_(image), decoder_(decoder) {}

    // Whether the manual has flowing text: without it nothing here is used.
    bool Flowing() const { return image_.flowCount() > 0; }
    void SetCap(int cap) {
        cap_ = cap;
        columns_ = 0;
    }
    // The text width that `columns` screen columns leave beside the margin,
    // up to the cap; the layout is made anew when it changes (true then).
    bool UseColumns(int columns);
    int TextWidth() const { return width_; }

    // The row that holds the start of `line` (1..lineCount).
    RowPlace PlaceOf(LineNumber line);
    // The line whose text the row begins with.
    LineNumber LineAt(RowPlace place);
    // The rows of the unit that starts at `line`.
    int Rows(LineNumber line);
    // The last row of the manual.
    RowPlace Last();
    // One row on or back; false (and the place unchanged) at either end.
    bool Next(RowPlace& place);
    bool Prev(RowPlace& place);
    // Up to `count` rows on or back; the rows moved.
    int Forward(RowPlace& place, int count);
    int Back(RowPlace& place, int count);

    // The text of a paragraph's row (highlight codes in it), or null where
    // the row is a line drawn as written.
    const std::string* RowText(RowPlace place);

    // A link of the link table as a paragraph's row shows it: the screen
    // columns (the margin counted) of its characters, 0 for those that are
    // not on the row.
    struct RowLink {
        LineNumber link;
        std::vector<int> columns;  // by character of the link, 0 off the row
        int end = 0;               // one past its last cell on the row
    };
    // Appends the rows of the paragraph that holds `line`, from the row
    // where the line starts to the last that begins with a line up to
    // `last`; returns the line behind the paragraph.
    LineNumber RowsFrom(LineNumber line, LineNumber last, std::vector<std::string>& rows);
    // The links with characters on a paragraph's row.
    std::vector<RowLink> LinksOn(RowPlace place);
    // The characters of a paragraph's row (empty for a line drawn as
    // written); `line` of each counts from the paragraph's first line.
    const std::vector<FlowChar>& CharsOn(RowPlace place);

  private:
    // A paragraph's rows; the places of its characters only once asked for,
    // since drawing and moving need none.
    using Laid = FlowRows;
    std::string LineTextWithColours(LineNumber n);
    FlowRows LayOut(LineNumber k, bool places);
    // The paragraph that holds `line`, 0 for none, with its unit put first
    // among those remembered. The image's search is remembered for the units
    // asked about lately, since a walk over the rows asks about the same
    // unit row after row, and then about the unit beside it, and a line down
    // asks by turns about the top of the screen and about its bottom, each
    // of which may step into the unit beside it.
    LineNumber FlowOf(LineNumber line);
    // The lines first..end-1 are paragraph k, or lines shown as written (k
    // 0); `next` is the paragraph behind them.
    struct Found {
        LineNumber first = 0, end = 0, k = 0, next = 1;
        bool Holds(LineNumber line) const { return line >= first && line < end; }
    };
    // The unit of `line`, where paragraph k is the first that ends behind it.
    Found UnitOf(LineNumber line, LineNumber k) const;
    // The unit of `line`, which lies right behind or right in front of
    // `beside`.
    Found StepFrom(const Found& beside, LineNumber line) const;
    // The paragraph k laid out, from the cache.
    Laid& Paragraph(LineNumber k);

    const ManuscriptImage& image_;
    LineDecoder& decoder_;
    int cap_ = kDefaultTextWidth;
    int width_ = 0;
    int columns_ = 0;  // the screen columns width_ was found for
    // The paragraphs laid out lately: paragraph k in slot k modulo the
    // slots, so that the paragraphs around the view, whose numbers follow
    // one another, each keep theirs, and finding one is one look.
    struct Slot {
        LineNumber k = 0;
        std::unique_ptr<Laid> laid;  // small slots: few pages to start with
    };
    std::vector<Slot> laid_;
    // The units asked about lately, the last asked first.
    std::array<Found, 4> found_{};
};

}  // namespace tome::viewer
