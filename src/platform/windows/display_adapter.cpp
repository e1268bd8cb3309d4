/*
 * Sends the display's output to the Windows console through the session it shares with the loan.
 * While the console is lent, changed rows go to the loan as printed lines. Otherwise the screen is
 * taken if not already held, pending scrolls are taken from the display, and the cells are drawn.
 * Titles are converted one code page 437 byte at a time.
 */
#include "platform/windows/display_adapter.h"

#include <string>

#include "platform/windows/loan.h"
#include "platform/windows/session.h"
#include "text/cp437.h"

namespace tome::platform {

void ConsoleDisplayAdapter::PresentCells(Display& display) {
    if (session_.Lent()) {
        loan_.PrintChangedRows(display.Rows());
        return;
    }
    if (!session_.Taken()) session_.TakeScreen();
    display.TakeScrolls();
    session_.Console().Draw(display);
}

void ConsoleDisplayAdapter::RepaintAll() {
    session_.RepaintAll();
}

void ConsoleDisplayAdapter::RingBell() {
    session_.Console().Bell();
}

void ConsoleDisplayAdapter::ShowTitle(std::string_view title) {
    std::wstring wide;
    for (const char ch : title)
        wide.push_back(static_cast<wchar_t>(text::Cp437ToUnicode(static_cast<std::uint8_t>(ch))));
    session_.Console().SetTitle(wide);
}

}  // namespace tome::platform
