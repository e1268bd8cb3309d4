/*
 * Writes the display's cells to the console screen buffer and keeps shown_, a copy of what was
 * last written. Each Draw compares against that copy and sends only each row's changed span.
 * PlaceCursor sets the cursor's position, size and visibility only when they differ from what was
 * last set. RedrawAll empties the copy, so the next Draw writes every cell.
 */
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/windows/console.h"

namespace tome::platform {

namespace {

// Scan lines of a character cell, for the cursor's height.
constexpr int kColourCellLines = 8, kMonoCellLines = 14;

// A monochrome adapter's attributes in console colours: invisible, reverse,
// underline (shown bright), bright and normal.
WORD MonochromeAttribute(std::uint8_t attr) {
    // Foreground 0 on background 0 is invisible and 0 on 7 is reverse. Foreground 1 (underline) or
    // the intensity bit gives bright grey; anything else is plain grey: 0x01 gives 0x0F, 0x07
    // stays 0x07.
    const int fore = attr & 0x07, back = (attr >> 4) & 0x07;
    if (fore == 0 && back == 0) return 0x00;
    if (fore == 0 && back == 7) return 0x70;
    const WORD bright = (attr & 0x08) || fore == 1 ? FOREGROUND_INTENSITY : 0;
    return static_cast<WORD>(0x07 | bright);
}

}  // namespace

// The console attribute is the PC attribute byte. With blinking on, bit 7
// blinks on a PC and shows a dark background; the console has no blinking.
std::uint16_t WindowsConsole::ConsoleAttribute(const Display& display, std::uint8_t attr) const {
    if (display.adapter() == Adapter::kMda) return MonochromeAttribute(attr);
    // Without bright backgrounds, bit 7 is dropped: 0x9F is shown as 0x1F.
    return display.BrightBackgrounds() ? attr : attr & 0x7F;
}

void WindowsConsole::RedrawAll() {
    shown_.clear();
    // Columns start at 1 and sizes are clamped to at least 1, so these zeros make the next
    // PlaceCursor set both.
    shown_cursor_col_ = 0;
    shown_cursor_size_ = 0;
}

// Each row's changed cells, from the first to the last, in one write; a
// two-cell character is written whole.
void WindowsConsole::Draw(const Display& display) {
    const std::size_t size = static_cast<std::size_t>(display.Rows()) * kScreenColumns;
    // A size mismatch means the first draw, a RedrawAll or a change of rows; then every cell of
    // every row is written.
    const bool all = shown_.size() != size;
    if (all) shown_.assign(size, ShownCell{});
    ConsoleChar chars[kScreenColumns];
    ShownCell want[kScreenColumns];
    std::vector<CHAR_INFO> span;
    for (int row = 0; row < display.Rows(); ++row) {
        RowConsoleChars(display, row + 1, two_cells_, chars);
        for (int col = 0; col < kScreenColumns; ++col)
            want[col] = {chars[col], ConsoleAttribute(display, display.AttrAt(col + 1, row + 1))};
        ShownCell* have = shown_.data() + static_cast<std::size_t>(row) * kScreenColumns;
        int first = 0, last = kScreenColumns - 1;
        if (!all) {
            while (first < kScreenColumns && want[first] == have[first]) ++first;
            // An unchanged row is skipped. Otherwise the backward search below stops at first at
            // the latest, since that cell differs.
            if (first == kScreenColumns) continue;
            while (want[last] == have[last]) --last;
        }
        // The span is widened so a two-cell character is never split: it steps back over a
        // trailing half and forward over a leading half.
        if (want[first].ch.half == ConsoleChar::kTrailing) --first;
        if (want[last].ch.half == ConsoleChar::kLeading) ++last;
        span.clear();
        for (int col = first; col <= last; ++col) {
            CHAR_INFO cell;
            cell.Char.UnicodeChar = static_cast<WCHAR>(want[col].ch.ch);
            cell.Attributes = want[col].attr;
            if (want[col].ch.half == ConsoleChar::kLeading)
                cell.Attributes |= COMMON_LVB_LEADING_BYTE;
            if (want[col].ch.half == ConsoleChar::kTrailing)
                cell.Attributes |= COMMON_LVB_TRAILING_BYTE;
            span.push_back(cell);
        }
        SMALL_RECT area = {static_cast<SHORT>(first), static_cast<SHORT>(row),
                           static_cast<SHORT>(last), static_cast<SHORT>(row)};
        // The source buffer is one row of span.size() cells, placed at the area's columns on this
        // row.
        WriteConsoleOutputW(screen_buffer_, span.data(), {static_cast<SHORT>(span.size()), 1},
                            {0, 0}, &area);
        // Only the cells actually written are recorded as shown.
        std::copy(want + first, want + last + 1, have + first);
    }
    PlaceCursor(display);
}

void WindowsConsole::PlaceCursor(const Display& display) {
    const int col = display.CursorColumn(), row = display.CursorRowOnScreen();
    if (col != shown_cursor_col_ || row != shown_cursor_row_) {
        SetConsoleCursorPosition(screen_buffer_,
                                 {static_cast<SHORT>(col - 1), static_cast<SHORT>(row - 1)});
        shown_cursor_col_ = col;
        shown_cursor_row_ = row;
    }
    const int lines = display.adapter() == Adapter::kMda ? kMonoCellLines : kColourCellLines;
    const int height = display.CursorEnd() - display.CursorStart() + 1;
    const auto size = static_cast<std::uint32_t>(std::clamp(height * 100 / lines, 1, 100));
    const bool visible = display.CursorVisible();
    if (size != shown_cursor_size_ || visible != shown_cursor_visible_) {
        const CONSOLE_CURSOR_INFO info = {size, visible};
        SetConsoleCursorInfo(screen_buffer_, &info);
        shown_cursor_size_ = size;
        shown_cursor_visible_ = visible;
    }
}

}  // namespace tome::platform
