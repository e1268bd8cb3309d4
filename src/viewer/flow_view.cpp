/*
 * Shows the image's lines as rows at the current width: each flowing paragraph is laid out by
 * LayOutFlowRows into its own rows, and every other line stays one row. A RowPlace names a row by
 * the paragraph's first line (or the plain line itself) and a row counted from 0. FlowOf sorts a
 * line into a unit, either paragraph k or a gap between paragraphs with k 0, and leaves that unit
 * at found_.front(), which callers read right after it. Layouts are cached by paragraph until
 * UseColumns changes the width, and character places are laid out only when CharsOn first asks.
 */
#include "viewer/flow_view.h"

#include <algorithm>
#include <utility>

#include "text/cp437.h"
#include "text/utf8.h"

namespace tome::viewer {

namespace {

// Slots are picked by k & (kKeptParagraphs - 1), which works as a remainder only for a power of
// two; paragraphs 512 apart share a slot and push each other out.
constexpr std::size_t kKeptParagraphs = 512;  // a power of two

}  // namespace

bool FlowView::UseColumns(int columns) {
    // The page asks on every move: the same columns need no look at the
    // image's margin.
    if (columns == columns_) return false;
    columns_ = columns;
    // For example, 80 columns with a margin of 4 give room 76, and a cap_ of 60 makes the width
    // 60; the width is never below 1.
    const int room = std::max(columns - image_.leftMargin(), 1);
    const int width = cap_ > 0 ? std::min(cap_, room) : room;
    // A change of columns that leaves the width as it was keeps the cached layouts; true means
    // they were dropped.
    if (width == width_) return false;
    width_ = width;
    laid_.clear();
    return true;
}

// A block line with colours keeps them, as attribute marks in its text;
// its characters are those LineText gives.
std::string FlowView::LineTextWithColours(LineNumber n) {
    LineWalk walk(image_, n);
    if (!walk.IsBlock() || !walk.BlockHasAttrs()) return decoder_.LineText(n, true);
    std::string text;
    while (!walk.AtEnd()) {
        const BlockRun run = walk.Next().run;
        // Every run opens with its own mark, so each run's colour holds until the next run's.
        text += {kAttrMark, kAttrSet, static_cast<char>(run.attr)};
        const std::uint8_t ch = run.ch < 32 ? ' ' : run.ch;
        if (!run.cluster.empty())
            for (int k = 0; k < run.count; ++k) text += run.cluster;
        else if (ch < 0x80 || !image_.IsUnicode())
            text.append(run.count, static_cast<char>(ch));
        else
            for (int k = 0; k < run.count; ++k) text::AppendUtf8(text, text::Cp437ToUnicode(ch));
    }
    // This mark gives back the text's own colours after the line's last run.
    text += {kAttrMark, kAttrNormal, 0};
    return text;
}

LineNumber FlowView::FlowOf(LineNumber line) {
    // On a hit, rotate moves the unit to the front and keeps the others in order.
    for (auto unit = found_.begin(); unit != found_.end(); ++unit) {
        if (unit->Holds(line)) {
            std::rotate(found_.begin(), unit, unit + 1);
            return found_.front().k;
        }
    }
    Found unit;
    // A unit just past the line or just after it is enough to step from, so the flow table is not
    // searched.
    const auto beside = std::find_if(found_.begin(), found_.end(), [line](const Found& f) {
        return line == f.end || line == f.first - 1;
    });
    if (beside != found_.end())
        unit = StepFrom(*beside, line);
    else
        unit = UnitOf(line, image_.FlowEndingAfter(line));
    // On a miss, every unit moves back one, the last is dropped, and the new unit takes the front.
    std::move_backward(found_.begin(), found_.end() - 1, found_.end());
    found_.front() = unit;
    return unit.k;
}

FlowView::Found FlowView::StepFrom(const Found& beside, LineNumber line) const {
    if (line == beside.end) return UnitOf(line, beside.next);
    // The line is in the paragraph in front where that one ends on it.
    LineNumber k = beside.k != 0 ? beside.k : beside.next;
    if (k > 1 && image_.flow(k - 1).first + image_.flow(k - 1).lines > line) --k;
    return UnitOf(line, k);
}

FlowView::Found FlowView::UnitOf(LineNumber line, LineNumber k) const {
    LineNumber end = image_.lineCount() + 1;
    if (k <= image_.flowCount()) {
        const FlowParagraph paragraph = image_.flow(k);
        // The unit runs from the paragraph's first line up to the line after its last, with next
        // k+1.
        if (paragraph.first <= line)
            return {paragraph.first, paragraph.first + paragraph.lines, k, k + 1};
        end = paragraph.first;
    }
    const FlowParagraph before = k > 1 ? image_.flow(k - 1) : FlowParagraph{1, 0, 0};
    // The gap runs from the end of paragraph k-1 up to paragraph k, or past the last line; k 0
    // marks the gap and next keeps k.
    return {before.first + before.lines, end, 0, k};
}

FlowRows FlowView::LayOut(LineNumber k, bool places) {
    const FlowParagraph paragraph = image_.flow(k);
    FlowText text{{}, paragraph.hang, image_.IsUnicode()};
    text.lines.reserve(static_cast<std::size_t>(paragraph.lines));
    for (LineNumber n = paragraph.first; n < paragraph.first + paragraph.lines; ++n)
        text.lines.push_back(LineTextWithColours(n));
    return LayOutFlowRows(text, width_, places);
}

FlowView::Laid& FlowView::Paragraph(LineNumber k) {
    if (laid_.empty()) laid_.resize(kKeptParagraphs);
    Slot& slot = laid_[static_cast<std::size_t>(k) & (kKeptParagraphs - 1)];
    // A slot holding another paragraph, or none, is laid out again without places; a Laid
    // reference holds only until its slot is reused or the width changes.
    if (slot.k != k) {
        if (!slot.laid) slot.laid = std::make_unique<Laid>();
        *slot.laid = LayOut(k, false);
        slot.k = k;
    }
    return *slot.laid;
}

RowPlace FlowView::PlaceOf(LineNumber line) {
    const LineNumber k = FlowOf(line);
    // A line outside every paragraph is its own unit and row.
    if (k == 0) return {line, 0};
    const LineNumber first = found_.front().first;
    // lineRows is indexed by the line's offset from the paragraph's first line.
    return {first, Paragraph(k).lineRows[line - first]};
}

LineNumber FlowView::LineAt(RowPlace place) {
    const LineNumber k = FlowOf(place.line);
    if (k == 0) return place.line;
    const Laid& laid = Paragraph(k);
    // The line of the row's first character; for a row without one, the
    // last line that starts on or above it.
    const auto row = static_cast<std::size_t>(place.row);
    if (row < laid.rowLines.size() && laid.rowLines[row] >= 0)
        return place.line + static_cast<LineNumber>(laid.rowLines[row]);
    const std::vector<int>& starts = laid.lineRows;
    // Counts the lines starting on or above the row. With lineRows {0, 0, 2}, row 1 gives 2, so
    // the second line is returned.
    const auto after = std::upper_bound(starts.begin(), starts.end(), place.row);
    return place.line +
           static_cast<LineNumber>(std::max<std::ptrdiff_t>(after - starts.begin(), 1) - 1);
}

int FlowView::Rows(LineNumber line) {
    const LineNumber k = FlowOf(line);
    return k == 0 ? 1 : static_cast<int>(Paragraph(k).rows.size());
}

RowPlace FlowView::Last() {
    const RowPlace last = PlaceOf(image_.lineCount());
    return {last.line, Rows(last.line) - 1};
}

bool FlowView::Next(RowPlace& place) {
    if (place.row + 1 < Rows(place.line)) {
        ++place.row;
        return true;
    }
    const LineNumber k = FlowOf(place.line);
    // A gap is stepped a line at a time, and a paragraph jumps to the line after it.
    const LineNumber next = k == 0 ? place.line + 1 : found_.front().end;
    if (next > image_.lineCount()) return false;
    place = {next, 0};
    return true;
}

bool FlowView::Prev(RowPlace& place) {
    if (place.row > 0) {
        --place.row;
        return true;
    }
    if (place.line <= 1) return false;
    const RowPlace above = PlaceOf(place.line - 1);
    // The row above is the last row of the unit above.
    place = {above.line, Rows(above.line) - 1};
    return true;
}

int FlowView::Forward(RowPlace& place, int count) {
    int moved = 0;
    while (moved < count && Next(place)) ++moved;
    return moved;
}

int FlowView::Back(RowPlace& place, int count) {
    int moved = 0;
    while (moved < count && Prev(place)) ++moved;
    return moved;
}

const std::string* FlowView::RowText(RowPlace place) {
    const LineNumber k = FlowOf(place.line);
    // Null tells the caller that the line is not flowing text.
    if (k == 0) return nullptr;
    const Laid& laid = Paragraph(k);
    return &laid.rows[static_cast<std::size_t>(
        std::clamp<int>(place.row, 0, static_cast<int>(laid.rows.size()) - 1))];
}

LineNumber FlowView::RowsFrom(LineNumber line, LineNumber last, std::vector<std::string>& rows) {
    const LineNumber k = FlowOf(line);
    const FlowParagraph paragraph = image_.flow(k);
    const Laid& laid = Paragraph(k);
    const auto& starts = laid.lineRows;
    // The rows from where `line` starts are collected until one belongs to a line past `last`; the
    // line after the paragraph is returned.
    for (int row = starts[line - paragraph.first]; row < static_cast<int>(laid.rows.size());
         ++row) {
        if (LineAt({paragraph.first, row}) > last) break;
        rows.push_back(laid.rows[static_cast<std::size_t>(row)]);
    }
    return paragraph.first + paragraph.lines;
}

const std::vector<FlowChar>& FlowView::CharsOn(RowPlace place) {
    static const std::vector<FlowChar> none;
    const LineNumber k = FlowOf(place.line);
    if (k == 0) return none;
    Laid& laid = Paragraph(k);
    // The places come from a second layout of the same paragraph; it is done once and kept with
    // the cached rows.
    if (laid.places.empty()) laid.places = LayOut(k, true).places;
    const auto row = static_cast<std::size_t>(place.row);
    return row < laid.places.size() ? laid.places[row] : none;
}

std::vector<FlowView::RowLink> FlowView::LinksOn(RowPlace place) {
    std::vector<RowLink> shown;
    const LineNumber k = FlowOf(place.line);
    if (k == 0 || image_.linkCount() == 0) return shown;
    const FlowParagraph paragraph = image_.flow(k);
    // Without a link at or after the paragraph's first line, or with the first one lying beyond
    // the paragraph, the row shows no link.
    const LineNumber first = image_.FirstLinkFrom(paragraph.first);
    if (first > image_.linkCount() || image_.link(first).line >= paragraph.first + paragraph.lines)
        return shown;
    const std::vector<FlowChar>& chars = CharsOn(place);
    for (LineNumber n = first; n <= image_.linkCount(); ++n) {
        const LineLink link = image_.link(n);
        if (link.line >= paragraph.first + paragraph.lines) break;
        // There is one column for each character of the link, and 0 for the ones not on this row.
        RowLink row{n, std::vector<int>(static_cast<std::size_t>(std::max(link.length, 0)), 0)};
        bool on_row = false;
        for (const FlowChar& c : chars) {
            // q is the character's index in the link; both places count from 1.
            const int q = c.place - link.place;
            if (link.line != paragraph.first + static_cast<LineNumber>(c.line) || q < 0 ||
                q >= link.length)
                continue;
            const int column = image_.leftMargin() + 1 + c.column;
            row.columns[static_cast<std::size_t>(q)] = column;
            // end is one past the last column that any of the link's characters on this row takes.
            row.end = std::max(row.end, column + std::max(c.width, 1));
            on_row = true;
        }
        if (on_row) shown.push_back(std::move(row));
    }
    return shown;
}

}  // namespace tome::viewer
