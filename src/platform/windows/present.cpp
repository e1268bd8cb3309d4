#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/windows/platform.h"
#include "text/cp437.h"

namespace tome::platform {

namespace {

// Scan lines of a character cell, for the cursor's height.
constexpr int kColourCellLines = 8, kMonoCellLines = 14;

// A monochrome adapter's attributes in console colours: invisible, reverse,
// underline (shown bright), bright and normal.
WORD MonochromeAttribute(std::uint8_t attr) {
    const int fore = attr & 0x07, back = (attr >> 4) & 0x07;
    if (fore == 0 && back == 0) return 0x00;
    if (fore == 0 && back == 7) return 0x70;
    const WORD bright = (attr & 0x08) || fore == 1 ? FOREGROUND_INTENSITY : 0;
    return static_cast<WORD>(0x07 | bright);
}

}  // namespace

// The console attribute is the PC attribute byte. With blinking on, bit 7
// blinks on a PC and shows a dark background; the console has no blinking.
std::uint16_t WindowsPlatform::ConsoleAttribute(std::uint8_t attr) const {
    if (display_.adapter() == Adapter::kMda) return MonochromeAttribute(attr);
    return display_.BrightBackgrounds() ? attr : attr & 0x7F;
}

void WindowsPlatform::ConsoleDisplayAdapter::PresentCells(Display& display) {
    (void)display;  // the platform's own
    platform.Present();
}

void WindowsPlatform::Present() {
    if (lent_) {
        PrintLentRows(display_.Rows());
        return;
    }
    if (!console_.Taken()) TakeScreen();
    display_.TakeScrolls();
    PresentCells();
    PlaceCursor();
}

void WindowsPlatform::InvalidateAll() {
    shown_.clear();
    shown_cursor_col_ = 0;
    shown_cursor_size_ = 0;
}

// Each row's changed cells, from the first to the last, in one write.
void WindowsPlatform::PresentCells() {
    const std::uint8_t* cells = display_.VideoMemory();
    const std::size_t size = display_.VideoMemorySize();
    const bool all = shown_.size() != size;
    if (all) shown_.assign(size, 0);
    std::vector<CHAR_INFO> span;
    for (int row = 0; row < display_.Rows(); ++row) {
        const std::size_t at = static_cast<std::size_t>(row) * kRowBytes;
        int first = 0, last = kScreenColumns - 1;
        if (!all) {
            while (first < kScreenColumns && cells[at + first * 2] == shown_[at + first * 2] &&
                   cells[at + first * 2 + 1] == shown_[at + first * 2 + 1])
                ++first;
            if (first == kScreenColumns) continue;
            while (cells[at + last * 2] == shown_[at + last * 2] &&
                   cells[at + last * 2 + 1] == shown_[at + last * 2 + 1])
                --last;
        }
        span.clear();
        for (int col = first; col <= last; ++col) {
            CHAR_INFO cell;
            cell.Char.UnicodeChar = static_cast<WCHAR>(text::Cp437ToUnicode(cells[at + col * 2]));
            cell.Attributes = ConsoleAttribute(cells[at + col * 2 + 1]);
            span.push_back(cell);
        }
        SMALL_RECT area = {static_cast<SHORT>(first), static_cast<SHORT>(row),
                           static_cast<SHORT>(last), static_cast<SHORT>(row)};
        WriteConsoleOutputW(console_.ScreenBuffer(), span.data(),
                            {static_cast<SHORT>(span.size()), 1}, {0, 0}, &area);
        std::copy(cells + at + first * 2, cells + at + last * 2 + 2,
                  shown_.begin() + at + first * 2);
    }
}

void WindowsPlatform::PlaceCursor() {
    const int col = display_.CursorColumn(), row = display_.CursorRowOnScreen();
    if (col != shown_cursor_col_ || row != shown_cursor_row_) {
        SetConsoleCursorPosition(console_.ScreenBuffer(),
                                 {static_cast<SHORT>(col - 1), static_cast<SHORT>(row - 1)});
        shown_cursor_col_ = col;
        shown_cursor_row_ = row;
    }
    const int lines = display_.adapter() == Adapter::kMda ? kMonoCellLines : kColourCellLines;
    const int height = display_.CursorEnd() - display_.CursorStart() + 1;
    const auto size = static_cast<std::uint32_t>(std::clamp(height * 100 / lines, 1, 100));
    const bool visible = display_.CursorVisible();
    if (size != shown_cursor_size_ || visible != shown_cursor_visible_) {
        const CONSOLE_CURSOR_INFO info = {size, visible};
        SetConsoleCursorInfo(console_.ScreenBuffer(), &info);
        shown_cursor_size_ = size;
        shown_cursor_visible_ = visible;
    }
}

// Rows of the console up to `last_row` that changed since last printed, as
// lines of text on the user's screen while a child program has it.
void WindowsPlatform::PrintLentRows(int last_row) {
    std::wstring out;
    for (int row = 1; row <= last_row; ++row) {
        const std::size_t at = static_cast<std::size_t>(row - 1) * kRowBytes;
        const std::uint8_t* cells = display_.VideoMemory() + at;
        if (std::equal(cells, cells + kRowBytes, lent_cells_.begin() + at)) continue;
        std::copy(cells, cells + kRowBytes, lent_cells_.begin() + at);
        const std::string text = display_.RowText(row);
        const std::size_t end = text.find_last_not_of(' ');
        if (end == std::string::npos) continue;
        out += L"\r\n";
        for (std::size_t i = 0; i <= end; ++i)
            out.push_back(
                static_cast<wchar_t>(text::Cp437ToUnicode(static_cast<std::uint8_t>(text[i]))));
    }
    DWORD written = 0;
    if (!out.empty())
        WriteConsoleW(console_.UserBuffer(), out.data(), static_cast<DWORD>(out.size()), &written,
                      nullptr);
}

}  // namespace tome::platform
