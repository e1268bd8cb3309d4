#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/terminal_host.h"
#include "platform/terminal_screen.h"

namespace tome::platform {

namespace {

// The number of characters of a UTF-8 text.
int Width(std::string_view text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char ch) {
        return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    }));
}

// The words of `text` in lines of at most `width` characters.
std::vector<std::string> Wrap(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && Width(line) + 1 + Width(word) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

void TerminalHost::Present() {
    if (!taken_) TakeScreen();
    if (TooSmall()) {
        TakeScrolls();
        if (!notice_shown_) PaintNotice();
    } else {
        if (notice_shown_) InvalidateAll();
        if (BrightBackgrounds() != shown_bright_) InvalidateAll();
        ApplyScrolls();
        PaintCells();
        PlaceCursor();
    }
    screen_->Update();
}

bool TerminalHost::TooSmall() const {
    return term_cols_ < kScreenColumns || term_rows_ < kMinRows;
}

// Insert and delete line reach the terminal as its own scroll, so moving
// the text by a line costs about one line of output. Scrolls of part of a
// row's width reach it as changed cells.
void TerminalHost::ApplyScrolls() {
    const std::vector<ScrollEvent> scrolls = TakeScrolls();
    if (std::all_of(row_stale_.begin(), row_stale_.end(), [](bool stale) { return stale; })) return;
    for (const ScrollEvent& scroll : scrolls) {
        if (scroll.left != 1 || scroll.right != kScreenColumns) continue;
        screen_->ScrollRows(scroll.top, scroll.bottom, scroll.lines);
        // The copy of the cells moves the same way; rows uncovered are stale.
        const int height = scroll.bottom - scroll.top + 1;
        const int n = std::min(std::abs(scroll.lines), height);
        auto row_at = [&](int row) { return shown_.data() + (row - 1) * kRowBytes; };
        if (scroll.lines > 0) {
            for (int row = scroll.top; row + n <= scroll.bottom; ++row) {
                std::memcpy(row_at(row), row_at(row + n), kRowBytes);
                row_stale_[row - 1] = row_stale_[row + n - 1];
            }
            for (int row = scroll.bottom - n + 1; row <= scroll.bottom; ++row)
                row_stale_[row - 1] = true;
        } else {
            for (int row = scroll.bottom; row - n >= scroll.top; --row) {
                std::memcpy(row_at(row), row_at(row - n), kRowBytes);
                row_stale_[row - 1] = row_stale_[row - n - 1];
            }
            for (int row = scroll.top; row < scroll.top + n; ++row) row_stale_[row - 1] = true;
        }
    }
}

void TerminalHost::PaintCells() {
    const std::uint8_t* video = VideoMemory();
    for (int row = 1; row <= Rows(); ++row) {
        const std::size_t at = static_cast<std::size_t>(row - 1) * kRowBytes;
        if (!row_stale_[row - 1] && std::memcmp(&shown_[at], video + at, kRowBytes) == 0) continue;
        screen_->PutRow(row, video + at, kScreenColumns, BrightBackgrounds());
        std::memcpy(&shown_[at], video + at, kRowBytes);
        row_stale_[row - 1] = false;
    }
    shown_bright_ = BrightBackgrounds();
}

// In place of the screen on a terminal too small for it.
void TerminalHost::PaintNotice() {
    const std::string times = utf8_ ? " \u00D7 " : " x ";
    const std::string needed = std::string(program_invocation_short_name) +
                               " needs a terminal of at least " + std::to_string(kScreenColumns) +
                               times + std::to_string(kMinRows);
    const std::string current =
        "(this one is " + std::to_string(term_cols_) + times + std::to_string(term_rows_) + ").";
    std::vector<std::string> lines;
    for (const std::string& paragraph :
         {needed, current, std::string(), std::string("Enlarge it, or press Ctrl+C to leave.")}) {
        std::vector<std::string> wrapped = Wrap(paragraph, term_cols_);
        if (wrapped.empty()) wrapped.emplace_back();
        lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    }
    screen_->ShowNotice(lines);
    screen_->PlaceCursor(1, 1, false);
    notice_shown_ = true;
}

void TerminalHost::PlaceCursor() {
    screen_->PlaceCursor(CursorColumn(), CursorRowOnScreen(), CursorVisible());
}

// Forgets what the terminal shows: the next Present paints every cell.
void TerminalHost::InvalidateAll() {
    shown_.assign(VideoMemorySize(), 0);
    row_stale_.assign(static_cast<std::size_t>(Rows()), true);
    notice_shown_ = false;
}

}  // namespace tome::platform
