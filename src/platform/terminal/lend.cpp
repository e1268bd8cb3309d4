#include "platform/terminal/lend.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/posix/write_all.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/session.h"

namespace tome::platform {

namespace {

// What a child may have left switched on: the alternate screen (left without
// restoring a cursor saved by someone else), mouse reports, bracketed paste,
// application cursor keys and keypad, colours, a hidden cursor.
constexpr std::string_view kCleanState =
    "\033[?1047l\033[?1000l\033[?1002l\033[?1003l\033[?1006l\033[?1015l"
    "\033[?2004l\033[?1l\033>\033[0m\033[?25h\r";

// PC colour numbers in the terminal's order (red and blue swap places).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string ColourFor(std::uint8_t attr) {
    const int fore = attr & 0x0F, back = (attr >> 4) & 0x07;
    return "\033[" + std::to_string((fore & 8 ? 90 : 30) + kAnsiColour[fore & 7]) + ";" +
           std::to_string(40 + kAnsiColour[back]) + "m";
}

}  // namespace

int TerminalLend::TerminalFd() const {
    return session_.Fd();
}

// Leading blanks plain, the rest of a row in its first cell's colours.
void TerminalLend::PrintChangedRows(int last_row) {
    std::string out;
    for (int row = 1; row <= last_row; ++row) {
        const std::size_t at = static_cast<std::size_t>(row - 1) * kRowBytes;
        const std::uint8_t* cells = display_.VideoMemory() + at;
        if (std::equal(cells, cells + kRowBytes, lent_cells_.begin() + at)) continue;
        std::copy(cells, cells + kRowBytes, lent_cells_.begin() + at);
        const std::string text = display_.RowText(row);
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        const std::size_t end = text.find_last_not_of(' ') + 1;
        out += "\r\n" + std::string(first, ' ') + ColourFor(cells[first * 2 + 1]);
        for (std::size_t i = first; i < end; ++i)
            AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(text[i])));
        out += "\033[0m";
    }
    WriteAll(session_.Fd(), out);
}

void TerminalLend::Lend() {
    if (session_.Taken()) session_.GiveBackScreen();
    lent_cells_.assign(display_.VideoMemorySize(), 0);
    session_.SetLent(true);
    // The console's lines so far ("Executing ..."), the last one ended.
    PrintChangedRows(display_.CursorRowOnScreen() - 1);
    WriteAll(session_.Fd(), "\r\n");
    lent_cells_.assign(display_.VideoMemory(), display_.VideoMemory() + display_.VideoMemorySize());
}

void TerminalLend::TakeBackKeys() {
    WriteAll(session_.Fd(), kCleanState);
    if (TerminalScreen* screen = session_.Screen()) screen->KeysOnly();
}

void TerminalLend::EndLoan() {
    if (!session_.Lent()) return;
    session_.SetLent(false);
    lent_cells_.clear();
    session_.InvalidateAll();
}

}  // namespace tome::platform
