/*
 * Moves and draws the text area in one of two modes. Without a flowing layout each line is one
 * screen row and the view is just topLine; with a FlowView, lines become rows addressed by
 * RowPlace, and every flow movement goes through TopPlace and SetTopPlace. Each public movement
 * first calls Layout, which also resets topRow when the display width changed, and hands off to
 * its Flow twin when there is a layout. A movement changes the shared ViewState and then redraws
 * either the whole page or, after a console scroll, only the row that came in. The walk to the
 * bottom row is cached in bottom_, and laidOutBottom keeps its result for ViewState::BottomLine.
 */
#include "viewer/page.h"

#include <algorithm>

namespace tome::viewer {

void Page::DrawPage() {
    if (Layout()) return DrawFlowPage();
    // Rows 2..LastTextRow hold PageStep + 1 lines: with 25 screen rows, topLine..topLine+22 go on
    // rows 2..24.
    for (LineNumber j = view_.topLine; j <= view_.BottomLine(); ++j)
        drawer_.DrawLine(j, static_cast<int>(j - view_.topLine) + kFirstTextRow);
}

// The console scrolls the text area, so that the terminal sees one scroll
// rather than a repaint.
bool Page::ScrollTextArea(bool up) {
    const int rows = view_.screenRows;
    display_.SetTextAttr(colours_.NormalAttr);
    display_.SetWindow(1, kFirstTextRow, display_.Columns(), view_.LastTextRow());
    const platform::TextWindow& w = display_.Window();
    // The window the display kept is checked rather than assumed; only a window that covers
    // exactly the text area is scrolled, otherwise the caller repaints.
    const bool scrolled = w.y1 == kFirstTextRow && w.y2 == view_.LastTextRow();
    if (scrolled) {
        display_.GotoXY(1, 1);
        if (up)
            display_.DelLine();
        else
            display_.InsLine();
    }
    // The full-screen window is restored in both cases, so the title and status rows can still be
    // drawn.
    display_.SetWindow(1, 1, display_.Columns(), rows);
    return scrolled;
}

void Page::LineDown() {
    if (Layout()) return FlowLineDown();
    if (view_.BottomLine() >= image_.lineCount()) return;
    // The scroll comes before SetTop, so only the new bottom line needs drawing; without a scroll
    // the whole page is drawn again.
    const bool scrolled = ScrollTextArea(true);
    view_.SetTop(view_.topLine + 1);
    if (scrolled)
        drawer_.DrawLine(view_.BottomLine(), view_.LastTextRow());
    else
        DrawPage();
}

void Page::LineUp() {
    if (Layout()) return FlowLineUp();
    if (view_.topLine <= 1) return;
    const bool scrolled = ScrollTextArea(false);
    view_.SetTop(view_.topLine - 1);
    if (scrolled)
        drawer_.DrawLine(view_.topLine, kFirstTextRow);
    else
        DrawPage();
}

// The step does not stop at the last full page: the new page may end in
// blank rows.
void Page::PageDown() {
    if (Layout()) return FlowPageDown();
    if (view_.BottomLine() >= image_.lineCount()) return;
    view_.SetTop(view_.topLine + view_.PageStep());
    DrawPage();
}

void Page::PageUp() {
    if (Layout()) return FlowPageUp();
    if (view_.topLine <= 1) return;
    // With 25 rows a top below 23 goes to 1; from 23 on, the step of 22 lands on 1 or later, never
    // below.
    if (view_.topLine < view_.screenRows - 2)
        view_.SetTop(1);
    else
        view_.SetTop(view_.topLine - view_.PageStep());
    DrawPage();
}

void Page::HalfPageDown() {
    if (Layout()) return FlowHalfPageDown();
    const LineNumber lines = image_.lineCount();
    if (view_.BottomLine() >= lines) return;
    // The cap keeps the last line on the bottom row: 100 lines, 25 rows, top 80 gives min(91, 78)
    // = 78. Because the bottom line is below lineCount, the cap is above the old top.
    view_.SetTop(
        std::min<LineNumber>(view_.topLine + view_.HalfPageStep(), lines - view_.PageStep()));
    DrawPage();
}

void Page::HalfPageUp() {
    if (Layout()) return FlowHalfPageUp();
    if (view_.topLine <= 1) return;
    view_.SetTop(std::max<LineNumber>(1, view_.topLine - view_.HalfPageStep()));
    DrawPage();
}

void Page::GoToStart() {
    view_.SetTop(1);
    DrawPage();
}

// The last line comes to stand on the bottom row of the text area.
void Page::GoToEnd() {
    if (Layout()) return FlowGoToEnd();
    const LineNumber lines = image_.lineCount();
    // The text area holds screenRows - 2 lines; when every line fits, the view stays.
    if (view_.screenRows - 2 >= lines) return;
    view_.SetTop(lines - view_.PageStep());
    DrawPage();
}

void Page::ShiftRight() {
    // Single steps end at 186; a tab step from 185 reaches 193, which still fits the uint8_t.
    if (view_.hOffset > kShiftLimit) return;
    ++view_.hOffset;
    DrawPage();
}

void Page::ShiftLeft() {
    if (view_.hOffset == 0) return;
    --view_.hOffset;
    DrawPage();
}

void Page::ShiftRightTab() {
    if (view_.hOffset > kShiftLimit) return;
    view_.hOffset += kShiftTabStep;
    DrawPage();
}

void Page::ShiftLeftTab() {
    // Clamped at 0; the page is redrawn even when the offset was already 0.
    view_.hOffset = view_.hOffset >= kShiftTabStep ? view_.hOffset - kShiftTabStep : 0;
    DrawPage();
}

FlowView* Page::Layout() {
    // A new width lays the text out anew: the top line stays, from its
    // first row.
    if (flow_ && flow_->UseColumns(display_.Columns())) view_.topRow = 0;
    return flow_;
}

RowPlace Page::TopPlace() {
    RowPlace place = flow_->PlaceOf(view_.topLine);
    // The clamp keeps a topRow that is too large inside the rows of the unit that holds topLine.
    place.row = std::min(place.row + view_.topRow, flow_->Rows(place.line) - 1);
    return place;
}

void Page::SetTopPlace(RowPlace place) {
    const LineNumber line = flow_->LineAt(place);
    view_.SetTop(line);
    // SetTop has cleared laidOutBottom, so every caller notes or sets the bottom again.
    view_.topRow = place.row - flow_->PlaceOf(line).row;
}

void Page::ShowLineOnRow(LineNumber line, int row) {
    if (!Layout()) return view_.SetTop(line > static_cast<LineNumber>(row) ? line - row : 1);
    RowPlace place = flow_->PlaceOf(line);
    flow_->Back(place, row);
    SetTopPlace(place);
}

int Page::ScreenRowOf(LineNumber line) {
    if (!Layout()) {
        if (line < view_.topLine || line > view_.BottomLine()) return 0;
        return static_cast<int>(line - view_.topLine) + kFirstTextRow;
    }
    const RowPlace target = flow_->PlaceOf(line);
    RowPlace place = TopPlace();
    for (int r = kFirstTextRow; r <= view_.LastTextRow(); ++r) {
        if (place == target) return r;
        // The rows come in order, so once the walk has passed the target, or the text ends, no row
        // shows it.
        if (target < place || !flow_->Next(place)) return 0;
    }
    return 0;
}

LineNumber Page::BottomLine() {
    if (!Layout()) return view_.topLine + view_.PageStep();
    RowPlace place;
    const int missing = WalkToBottom(place);
    // Rows left blank below the text add to the line, so the result lies beyond lineCount by that
    // many.
    return flow_->LineAt(place) + static_cast<LineNumber>(missing);
}

int Page::WalkToBottom(RowPlace& place) {
    place = TopPlace();
    const int step = view_.PageStep();
    // The walk is made again only when the top row, the text width or the page step differs from
    // the cached one.
    if (!bottom_.Holds(place, flow_->TextWidth(), step)) {
        const RowPlace top = place;
        // Forward returns the rows it moved: with a step of 22 and 15 rows left, missing is 7.
        const int missing = step - flow_->Forward(place, step);
        bottom_ = {top, flow_->TextWidth(), step, place, missing};
    }
    place = bottom_.place;
    return bottom_.missing;
}

bool Page::PlaceOnRow(int r, RowPlace& place) {
    place = TopPlace();
    // Row r holds text only when the whole move succeeds.
    return flow_->Forward(place, r - kFirstTextRow) == r - kFirstTextRow;
}

void Page::DrawScreenRow(int r) {
    if (!Layout()) return drawer_.DrawLine(view_.topLine + (r - kFirstTextRow), r);
    RowPlace place;
    // A row below the text's end is drawn as line lineCount + 1, which lies past the text.
    if (PlaceOnRow(r, place))
        DrawRow(place, r);
    else
        drawer_.DrawLine(image_.lineCount() + 1, r);
}

std::vector<Page::ScreenCell> Page::LaidOutCells(LineNumber line, int place, int length) {
    std::vector<ScreenCell> cells;
    // Empty without a layout or for a line whose FlowOf is 0.
    if (!Layout() || image_.FlowOf(line) == 0) return cells;
    const RowPlace paragraph = flow_->PlaceOf(line);
    // FlowChar.line counts lines from the first line of the unit, so the line is turned into that
    // index.
    const int index = static_cast<int>(line - paragraph.line);
    RowPlace row = TopPlace();
    for (int r = kFirstTextRow; r <= view_.LastTextRow(); ++r) {
        // Only rows of the line's own unit are searched; a cell's screen column is leftMargin + 1
        // + c.column.
        if (row.line == paragraph.line)
            for (const FlowChar& c : flow_->CharsOn(row))
                if (c.line == index && c.place >= place && c.place < place + length)
                    cells.push_back({r, image_.leftMargin() + 1 + c.column, c.width});
        if (!flow_->Next(row)) break;
    }
    return cells;
}

void Page::DrawRow(RowPlace place, int r) {
    const std::string* text = flow_->RowText(place);
    if (!text) return drawer_.DrawLine(place.line, r);
    std::vector<int> link_columns;
    std::vector<LineDrawer::AddressCells> addresses;
    for (const FlowView::RowLink& link : flow_->LinksOn(place)) {
        link_columns.insert(link_columns.end(), link.columns.begin(), link.columns.end());
        const LineLink shown = image_.link(link.link);
        // first becomes the smallest nonzero column, starting from link.end; only a link with
        // section 0 and such a column gets an address span.
        int first = link.end;
        for (const int col : link.columns)
            if (col != 0) first = std::min(first, col);
        if (shown.section == 0 && first < link.end)
            addresses.push_back({first, link.end, shown.address});
    }
    // The links are found first: finding them may lay out the paragraph anew.
    drawer_.DrawFlowRow(*flow_->RowText(place), r, link_columns, addresses);
}

void Page::DrawFlowPage() {
    // The bottom is noted before drawing, so laidOutBottom matches the page that is shown.
    NoteBottom();
    RowPlace place = TopPlace();
    bool more = true;
    for (int r = kFirstTextRow; r <= view_.LastTextRow(); ++r) {
        if (more)
            DrawRow(place, r);
        else
            drawer_.DrawLine(image_.lineCount() + 1, r);
        // Once Next fails, the remaining rows are drawn as past the text and Next is not called
        // again.
        more = more && flow_->Next(place);
    }
}

bool Page::BottomPlace(RowPlace& place) {
    return WalkToBottom(place) == 0;
}

void Page::FlowLineDown() {
    RowPlace bottom;
    // The view stays when the text ends above the bottom row or the bottom row is the last row.
    if (!BottomPlace(bottom) || !flow_->Next(bottom)) return;
    const bool scrolled = ScrollTextArea(true);
    RowPlace top = TopPlace();
    flow_->Next(top);
    SetTopPlace(top);
    // The row that came in is the new bottom row: no walk to it.
    bottom_ = {TopPlace(), flow_->TextWidth(), view_.PageStep(), bottom, 0};
    // SetTopPlace cleared laidOutBottom; it is set here directly, so no walk is needed.
    view_.laidOutBottom = flow_->LineAt(bottom);
    if (scrolled)
        DrawRow(bottom, view_.LastTextRow());
    else
        DrawFlowPage();
}

void Page::FlowLineUp() {
    RowPlace top = TopPlace();
    if (!flow_->Prev(top)) return;
    const bool scrolled = ScrollTextArea(false);
    SetTopPlace(top);
    NoteBottom();
    if (scrolled)
        DrawRow(top, kFirstTextRow);
    else
        DrawFlowPage();
}

void Page::FlowPageDown() {
    RowPlace bottom;
    // The old bottom row becomes the new top, so one row stays on screen.
    if (!BottomPlace(bottom) || bottom == flow_->Last()) return;
    SetTopPlace(bottom);
    DrawFlowPage();
}

void Page::FlowPageUp() {
    RowPlace top = TopPlace();
    if (flow_->Back(top, view_.PageStep()) == 0) return;
    SetTopPlace(top);
    DrawFlowPage();
}

void Page::FlowHalfPageDown() {
    RowPlace bottom;
    if (!BottomPlace(bottom) || bottom == flow_->Last()) return;
    RowPlace top = TopPlace(), end = flow_->Last();
    flow_->Forward(top, view_.HalfPageStep());
    flow_->Back(end, view_.PageStep());
    // The smaller place wins, so the last row never rises above the bottom row.
    SetTopPlace(std::min(top, end));
    DrawFlowPage();
}

void Page::FlowHalfPageUp() {
    RowPlace top = TopPlace();
    if (flow_->Back(top, view_.HalfPageStep()) == 0) return;
    SetTopPlace(top);
    DrawFlowPage();
}

void Page::FlowGoToEnd() {
    RowPlace end = flow_->Last();
    // Fewer rows than a page step above the last row means the whole text already fits, so nothing
    // moves.
    if (flow_->Back(end, view_.PageStep()) < view_.PageStep()) return;
    SetTopPlace(end);
    DrawFlowPage();
}

LineNumber SectionOfLine(const ManuscriptImage& image, LineNumber line) {
    const LineNumber count = image.sectionCount();
    if (count == 0) return 0;
    // The starts increase.
    LineNumber low = 1, high = count;
    while (low < high) {
        const LineNumber mid = low + (high - low + 1) / 2;
        if (image.sectionStarts(mid) <= line)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

LineNumber Page::SectionFirstLine() const {
    const LineNumber count = image_.sectionStartCount();
    const LineNumber top = view_.topLine;
    // For starts {5, 40, 90}, a top of 3 gives 5, a top of 50 gives 40 in the loop, and a top of
    // 95 gives 90 after it.
    if (count > 0 && top < image_.sectionStarts(1)) return image_.sectionStarts(1);
    for (LineNumber i = 1; i < count; ++i)
        if (image_.sectionStarts(i) <= top && top < image_.sectionStarts(i + 1))
            return image_.sectionStarts(i);
    return count > 0 ? image_.sectionStarts(count) : 1;
}

LineNumber Page::SectionLastLine() const {
    const LineNumber count = image_.sectionStartCount();
    const LineNumber top = view_.topLine;
    if (count > 0 && top < image_.sectionStarts(1))
        return count > 1 ? image_.sectionStarts(2) - 1 : image_.lineCount();
    for (LineNumber i = 1; i < count; ++i)
        if (image_.sectionStarts(i + 1) > top) return image_.sectionStarts(i + 1) - 1;
    return image_.lineCount();
}

}  // namespace tome::viewer
