#include "viewer/flow_view.h"

#include <algorithm>
#include <utility>

#include "text/cp437.h"
#include "text/utf8.h"

namespace tome::viewer {

namespace {

constexpr std::size_t kKeptParagraphs = 512;

}  // namespace

bool FlowView::UseColumns(int columns) {
    const int room = std::max(columns - image_.leftMargin(), 1);
    const int width = cap_ > 0 ? std::min(cap_, room) : room;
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
        text += {kAttrMark, kAttrSet, static_cast<char>(run.attr)};
        const std::uint8_t ch = run.ch < 32 ? ' ' : run.ch;
        if (!run.cluster.empty())
            for (int k = 0; k < run.count; ++k) text += run.cluster;
        else if (ch < 0x80 || !image_.IsUnicode())
            text.append(run.count, static_cast<char>(ch));
        else
            for (int k = 0; k < run.count; ++k) text::AppendUtf8(text, text::Cp437ToUnicode(ch));
    }
    text += {kAttrMark, kAttrNormal, 0};
    return text;
}

LineNumber FlowView::FlowOf(LineNumber line) {
    if (found_.Holds(line)) return found_.k;
    if (kept_.Holds(line)) {
        std::swap(found_, kept_);
        stepped_ = false;
        return found_.k;
    }
    const Found from = found_;
    const bool step = line == found_.end || line == found_.first - 1;
    if (line == found_.end) {
        FindUnit(line, found_.next);
    } else if (line == found_.first - 1) {
        // The line is in the paragraph in front where that one ends on it.
        LineNumber k = found_.k != 0 ? found_.k : found_.next;
        if (k > 1 && image_.flow(k - 1).first + image_.flow(k - 1).lines > line) --k;
        FindUnit(line, k);
    } else {
        FindUnit(line, image_.FlowEndingAfter(line));
    }
    if (!step || !stepped_) kept_ = from;
    stepped_ = step;
    return found_.k;
}

void FlowView::FindUnit(LineNumber line, LineNumber k) {
    LineNumber end = image_.lineCount() + 1;
    if (k <= image_.flowCount()) {
        const FlowParagraph paragraph = image_.flow(k);
        if (paragraph.first <= line) {
            found_ = {paragraph.first, paragraph.first + paragraph.lines, k, k + 1};
            return;
        }
        end = paragraph.first;
    }
    const FlowParagraph before = k > 1 ? image_.flow(k - 1) : FlowParagraph{1, 0, 0};
    found_ = {before.first + before.lines, end, 0, k};
}

const FlowView::Laid& FlowView::Paragraph(LineNumber k) {
    if (const auto found = laid_.find(k); found != laid_.end()) return found->second;
    if (laid_.size() >= kKeptParagraphs) laid_.clear();
    const FlowParagraph paragraph = image_.flow(k);
    FlowText text{{}, paragraph.hang, image_.IsUnicode()};
    for (LineNumber n = paragraph.first; n < paragraph.first + paragraph.lines; ++n)
        text.lines.push_back(LineTextWithColours(n));
    FlowRows rows = LayOutFlowRows(text, width_);
    return laid_[k] = Laid{std::move(rows.rows), std::move(rows.lineRows), std::move(rows.places)};
}

RowPlace FlowView::PlaceOf(LineNumber line) {
    const LineNumber k = FlowOf(line);
    if (k == 0) return {line, 0};
    const LineNumber first = image_.flow(k).first;
    return {first, Paragraph(k).lineRows[line - first]};
}

LineNumber FlowView::LineAt(RowPlace place) {
    const LineNumber k = FlowOf(place.line);
    if (k == 0) return place.line;
    const Laid& laid = Paragraph(k);
    // The line of the row's first character; for a row without one, the
    // last line that starts on or above it.
    const auto row = static_cast<std::size_t>(place.row);
    if (row < laid.places.size() && !laid.places[row].empty())
        return place.line + static_cast<LineNumber>(laid.places[row].front().line);
    const std::vector<int>& starts = laid.lineRows;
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
    const LineNumber next = place.line + (k == 0 ? 1 : image_.flow(k).lines);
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
    const Laid& laid = Paragraph(k);
    const auto row = static_cast<std::size_t>(place.row);
    return row < laid.places.size() ? laid.places[row] : none;
}

std::vector<FlowView::RowLink> FlowView::LinksOn(RowPlace place) {
    std::vector<RowLink> shown;
    const LineNumber k = FlowOf(place.line);
    if (k == 0 || image_.linkCount() == 0) return shown;
    const FlowParagraph paragraph = image_.flow(k);
    const std::vector<FlowChar>& chars = CharsOn(place);
    for (LineNumber n = image_.FirstLinkFrom(paragraph.first); n <= image_.linkCount(); ++n) {
        const LineLink link = image_.link(n);
        if (link.line >= paragraph.first + paragraph.lines) break;
        RowLink row{n, std::vector<int>(static_cast<std::size_t>(std::max(link.length, 0)), 0)};
        bool on_row = false;
        for (const FlowChar& c : chars) {
            const int q = c.place - link.place;
            if (link.line != paragraph.first + static_cast<LineNumber>(c.line) || q < 0 ||
                q >= link.length)
                continue;
            const int column = image_.leftMargin() + 1 + c.column;
            row.columns[static_cast<std::size_t>(q)] = column;
            row.end = std::max(row.end, column + std::max(c.width, 1));
            on_row = true;
        }
        if (on_row) shown.push_back(std::move(row));
    }
    return shown;
}

}  // namespace tome::viewer
