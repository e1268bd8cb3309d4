#include "viewer/page.h"

#include <algorithm>

namespace tome::viewer {

void Page::DrawPage() {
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
    const bool scrolled = w.y1 == kFirstTextRow && w.y2 == view_.LastTextRow();
    if (scrolled) {
        display_.GotoXY(1, 1);
        if (up)
            display_.DelLine();
        else
            display_.InsLine();
    }
    display_.SetWindow(1, 1, display_.Columns(), rows);
    return scrolled;
}

void Page::LineDown() {
    if (view_.BottomLine() >= image_.lineCount()) return;
    const bool scrolled = ScrollTextArea(true);
    view_.SetTop(view_.topLine + 1);
    if (scrolled)
        drawer_.DrawLine(view_.BottomLine(), view_.LastTextRow());
    else
        DrawPage();
}

void Page::LineUp() {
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
    if (view_.BottomLine() >= image_.lineCount()) return;
    view_.SetTop(view_.topLine + view_.PageStep());
    DrawPage();
}

void Page::PageUp() {
    if (view_.topLine <= 1) return;
    if (view_.topLine < view_.screenRows - 2)
        view_.SetTop(1);
    else
        view_.SetTop(view_.topLine - view_.PageStep());
    DrawPage();
}

void Page::HalfPageDown() {
    const LineNumber lines = image_.lineCount();
    if (view_.BottomLine() >= lines) return;
    view_.SetTop(
        std::min<LineNumber>(view_.topLine + view_.HalfPageStep(), lines - view_.PageStep()));
    DrawPage();
}

void Page::HalfPageUp() {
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
    const LineNumber lines = image_.lineCount();
    if (view_.screenRows - 2 >= lines) return;
    view_.SetTop(lines - view_.PageStep());
    DrawPage();
}

void Page::ShiftRight() {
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
    view_.hOffset = view_.hOffset >= kShiftTabStep ? view_.hOffset - kShiftTabStep : 0;
    DrawPage();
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
