#include "platform/terminal/display_adapter.h"

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/screen_loan.h"
#include "platform/terminal/screen_owner.h"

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

void TerminalDisplayAdapter::PresentCells(Display& display) {
    if (owner_.Lent()) {
        loan_.PrintChangedRows(false);
        return;
    }
    if (!owner_.Taken()) owner_.TakeScreen();
    TerminalScreen& screen = *owner_.Screen();
    if (owner_.TooSmall()) {
        display.TakeScrolls();
        if (!screen.NoticeShown()) PaintNotice();
    } else {
        screen.Draw(display.VideoMemory(), display.Rows(), display.TakeScrolls(),
                    display.BrightBackgrounds());
        screen.PlaceCursor(display.CursorColumn(), display.CursorRowOnScreen(),
                           display.CursorVisible());
    }
    screen.Update();
}

void TerminalDisplayAdapter::RepaintAll() {
    owner_.RepaintAll();
}

void TerminalDisplayAdapter::RingBell() {
    owner_.Bell();
}

void TerminalDisplayAdapter::ShowTitle(std::string_view title) {
    owner_.SetTitle(title);
}

// In place of the screen on a terminal too small for it.
void TerminalDisplayAdapter::PaintNotice() {
    const int rows = owner_.TerminalRows(), cols = owner_.TerminalColumns();
    const std::string times = owner_.Utf8() ? " \u00D7 " : " x ";
    const std::string needed = std::string(program_invocation_short_name) +
                               " needs a terminal of at least " + std::to_string(kScreenColumns) +
                               times + std::to_string(TerminalScreenOwner::kMinRows);
    const std::string current =
        "(this one is " + std::to_string(cols) + times + std::to_string(rows) + ").";
    std::vector<std::string> lines;
    for (const std::string& paragraph :
         {needed, current, std::string(), std::string("Enlarge it, or press Ctrl+C to leave.")}) {
        std::vector<std::string> wrapped = Wrap(paragraph, cols);
        if (wrapped.empty()) wrapped.emplace_back();
        lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    }
    TerminalScreen& screen = *owner_.Screen();
    screen.ShowNotice(lines);
    screen.PlaceCursor(1, 1, false);
}

}  // namespace tome::platform
