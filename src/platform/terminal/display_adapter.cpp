#include "platform/terminal/display_adapter.h"

#include <string>
#include <vector>

#include "platform/host_rules.h"
#include "platform/terminal/lend.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/session.h"

namespace tome::platform {

void TerminalDisplayAdapter::PresentCells(Display& display) {
    if (session_.Lent()) {
        lend_.PrintChangedRows(false);
        return;
    }
    if (!session_.Taken()) session_.TakeScreen();
    TerminalScreen& screen = *session_.Screen();
    if (session_.TooSmall()) {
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
    session_.Refresh();
}

void TerminalDisplayAdapter::RingBell() {
    session_.Bell();
}

void TerminalDisplayAdapter::ShowTitle(std::string_view title) {
    session_.SetTitle(title);
}

// In place of the screen on a terminal too small for it.
void TerminalDisplayAdapter::PaintNotice() {
    const std::vector<std::string> lines =
        SizeNotice(program_invocation_short_name, session_.TerminalColumns(),
                   session_.TerminalRows(), session_.Utf8());
    TerminalScreen& screen = *session_.Screen();
    screen.ShowNotice(lines);
    screen.PlaceCursor(1, 1, false);
}

}  // namespace tome::platform
