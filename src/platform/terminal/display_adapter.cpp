/*
 * Presents the display on the terminal through the screen owner. While the terminal is lent, only
 * the console's changed rows are printed. Otherwise the screen is taken if needed, then drawn, or
 * replaced by a size notice when the terminal is too small. Update is called last in either case.
 */
#include "platform/terminal/display_adapter.h"

#include <string>
#include <vector>

#include "platform/host_rules.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/screen_loan.h"
#include "platform/terminal/screen_owner.h"

namespace tome::platform {

void TerminalDisplayAdapter::PresentCells(Display& display) {
    if (owner_.Lent()) {
        loan_.PrintChangedRows(false);
        return;
    }
    if (!owner_.Taken()) owner_.TakeScreen();
    TerminalScreen& screen = *owner_.Screen();
    if (owner_.TooSmall()) {
        // Scrolls are taken in this branch too, without being drawn.
        display.TakeScrolls();
        if (!screen.NoticeShown()) PaintNotice(display);
    } else {
        screen.Draw(display, display.TakeScrolls());
        display.ForgetChanges();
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
void TerminalDisplayAdapter::PaintNotice(const Display& display) {
    const std::vector<std::string> lines =
        SizeNotice(program_invocation_short_name, display.MinColumns(), owner_.TerminalColumns(),
                   owner_.TerminalRows(), owner_.Utf8());
    TerminalScreen& screen = *owner_.Screen();
    screen.ShowNotice(lines);
    // Hidden, at column 1, row 1, in PlaceCursor's column-first order.
    screen.PlaceCursor(1, 1, false);
}

}  // namespace tome::platform
