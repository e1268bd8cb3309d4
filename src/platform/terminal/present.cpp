/*
 * Shows the display on the terminal each time the program presents. While the screen is lent, only
 * the lent rows are printed; otherwise the screen is taken on first use, then either the display's
 * cells are drawn and its cursor placed, or, on a terminal below 80 columns or the minimum rows, a
 * centred notice of the size needed is painted once. InvalidateAll makes the next Present paint
 * everything again.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/platform.h"
#include "platform/terminal/screen.h"

namespace tome::platform {

namespace {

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
        // A word joins the line only if it fits after a space; a word wider than `width` stands
        // alone. With width 10, "ab cd efghij" gives "ab cd" (5 cells), then 5 + 1 + 6 = 12 > 10
        // moves "efghij" to a new line.
        if (!line.empty() && Utf8Length(line) + 1 + Utf8Length(word) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

void TerminalPlatform::Present() {
    if (lent_) {
        PrintLentRows(false);
        return;
    }
    if (!taken_) TakeScreen();
    if (TooSmall()) {
        // The scrolls are taken even though nothing is drawn, so none is held over for a later
        // Draw.
        display_.TakeScrolls();
        if (!notice_shown_) PaintNotice();
    } else {
        screen_->Draw(display_.VideoMemory(), display_.Rows(), display_.TakeScrolls(),
                      display_.BrightBackgrounds());
        // Cleared so that, if the terminal shrinks again, the notice is painted afresh.
        notice_shown_ = false;
        PlaceCursor();
    }
    screen_->Update();
}

bool TerminalPlatform::TooSmall() const {
    return term_cols_ < kScreenColumns || term_rows_ < kMinRows;
}

// In place of the screen on a terminal too small for it.
void TerminalPlatform::PaintNotice() {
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
        // Wrap gives no lines for an empty paragraph; one blank line is kept as spacing.
        if (wrapped.empty()) wrapped.emplace_back();
        lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    }
    screen_->ShowNotice(lines);
    screen_->PlaceCursor(1, 1, false);
    notice_shown_ = true;
}

void TerminalPlatform::PlaceCursor() {
    screen_->PlaceCursor(display_.CursorColumn(), display_.CursorRowOnScreen(),
                         display_.CursorVisible());
}

// Forgets what the terminal shows: the next Present paints every cell.
void TerminalPlatform::InvalidateAll() {
    if (screen_) screen_->RedrawAll();
    notice_shown_ = false;
}

}  // namespace tome::platform
