// The text area: the view of the manuscript, its drawing and its movements.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/services.h"
#include "viewer/colours.h"
#include "viewer/draw_line.h"
#include "viewer/flow_view.h"
#include "viewer/image.h"

namespace tome::viewer {

// Rows of the text view: the title bar on row 1, the status bar on the last
// row, the text area between them.
constexpr int kTitleRow = 1;
constexpr int kFirstTextRow = 2;
// The fewest rows the view works with; on a smaller terminal the rows
// beyond the screen are dropped.
constexpr int kMinScreenRows = 4;
// Sideways scrolling: single steps stop at 186, eight-column steps at 193.
constexpr int kShiftLimit = 185;
constexpr int kShiftTabStep = 8;

// The lines from RangeFirst to RangeLast: none when the first is after the
// last.
struct LineRange {
    LineNumber RangeFirst = 0;
    LineNumber RangeLast = 0;
};

// The one view of the text. Every operation that sets topLine sets topIndex
// (always topLine - 1) with it. In a manual with flowing text the top of
// the text area is a row of the layout: topRow rows below the row where
// topLine starts, topLine being the line the top row begins with; elsewhere
// topRow stays 0.
struct ViewState {
    LineNumber topLine = 1;
    LineNumber topIndex = 0;
    int topRow = 0;
    // In a manual with flowing text, the line the bottom row begins with (or
    // beyond lineCount, by the rows left blank), as the page was last drawn;
    // 0 until it is.
    LineNumber laidOutBottom = 0;
    std::uint8_t hOffset = 0;
    std::uint8_t screenRows = 25;

    int StatusRow() const { return screenRows; }
    int LastTextRow() const { return screenRows - 1; }
    // The lines of a page step: one fewer than the text area holds.
    int PageStep() const { return screenRows - 3; }
    // Half the rows of the text area.
    int HalfPageStep() const { return (screenRows - 2) / 2; }
    // The line on the bottom row of the text area (may lie beyond lineCount).
    LineNumber BottomLine() const {
        return laidOutBottom != 0 ? laidOutBottom : topLine + PageStep();
    }
    void SetTop(LineNumber line) {
        topLine = line;
        topIndex = line - 1;
        topRow = 0;
        laidOutBottom = 0;
    }
};

// The titled section that holds `line`: the last whose start is not after
// it, the first when it lies in front of them all; 0 without sections.
LineNumber SectionOfLine(const ManuscriptImage& image, LineNumber line);

class Page {
  public:
    // `flow` lays out a manual with flowing text; without it, or without
    // flowing text, every line is a row.
    Page(platform::Display& display, const ManuscriptImage& image, const Colours& colours,
         LineDrawer& drawer, ViewState& view, FlowView* flow = nullptr)
        : display_(display),
          image_(image),
          colours_(colours),
          drawer_(drawer),
          view_(view),
          flow_(flow && flow->Flowing() ? flow : nullptr) {}

    void DrawPage();
    void LineDown();
    void LineUp();
    void PageDown();
    void PageUp();
    // Half a text area on, stopping where the last line reaches the bottom
    // row, and back, stopping at the first line.
    void HalfPageDown();
    void HalfPageUp();
    void GoToStart();
    void GoToEnd();
    void ShiftRight();
    void ShiftLeft();
    void ShiftRightTab();
    void ShiftLeftTab();

    // The line range of the section that holds topLine; lines in front of
    // the first section start count as the first section.
    LineNumber SectionFirstLine() const;
    LineNumber SectionLastLine() const;

    // The layout of a manual with flowing text, null for any other; laid
    // out at the display's width.
    FlowView* Layout();
    // The top row of the text area, and the view set to show `place` there.
    RowPlace TopPlace();
    void SetTopPlace(RowPlace place);
    // Puts `line` on the text area's row `row` (from 0) where the text
    // above allows, keeping hOffset.
    void ShowLineOnRow(LineNumber line, int row);
    // The screen row that shows the start of `line`, 0 where none does.
    int ScreenRowOf(LineNumber line);
    // The last line whose text shows in the text area (may lie beyond
    // lineCount).
    LineNumber BottomLine();
    // The row of the layout on screen row r of the text area; false past
    // the text's end.
    bool PlaceOnRow(int r, RowPlace& place);
    // Draws screen row r of the text area again.
    void DrawScreenRow(int r);
    // Where the characters place..place+length-1 of a flowing line show in
    // the text area; none for a line drawn as written.
    struct ScreenCell {
        int row, column, width;
    };
    std::vector<ScreenCell> LaidOutCells(LineNumber line, int place, int length);

  private:
    void DrawRow(RowPlace place, int r);
    // Keeps the line on the bottom row for the view.
    void NoteBottom() { view_.laidOutBottom = BottomLine(); }
    void DrawFlowPage();
    // The row on the bottom row of the text area, false when the text ends
    // above it.
    bool BottomPlace(RowPlace& place);
    // The row a page step below the top row, or the last row where the text
    // ends first; the rows it falls short.
    int WalkToBottom(RowPlace& place);
    void FlowLineDown();
    void FlowLineUp();
    void FlowPageDown();
    void FlowPageUp();
    void FlowHalfPageDown();
    void FlowHalfPageUp();
    void FlowGoToEnd();

    // Scrolls the text area by one row through the console: up (the top row
    // is lost) or down (the bottom row is lost). False when the screen is
    // too small to hold the text area's window.
    bool ScrollTextArea(bool up);

    platform::Display& display_;
    const ManuscriptImage& image_;
    const Colours& colours_;
    LineDrawer& drawer_;
    ViewState& view_;
    FlowView* flow_;
    // The last walk to the bottom row: a line down asks for it on every
    // key, and a walk of a screenful of rows costs more than the key's own
    // work. It holds for the top row, width and page step it was made at.
    struct Bottom {
        RowPlace top;
        int width = 0, step = 0;
        RowPlace place;
        int missing = 0;
        bool Holds(RowPlace at, int at_width, int at_step) const {
            return top == at && width == at_width && step == at_step;
        }
    } bottom_;
};

}  // namespace tome::viewer
