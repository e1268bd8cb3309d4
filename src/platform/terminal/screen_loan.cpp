#include "platform/terminal/screen_loan.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/posix/write_all.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/screen_owner.h"
#include "platform/terminal/signals.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace tome::platform {

namespace {

// What a child may have left switched on: the alternate screen (left without
// restoring a cursor saved by someone else), mouse reports, bracketed paste,
// application cursor keys and keypad, colours, a hidden cursor, a scroll
// region (reset where the cursor stands), insert mode and the line-drawing
// set in G0 or shifted to G1.
constexpr std::string_view kCleanState =
    "\033[?1047l\033[?1000l\033[?1002l\033[?1003l\033[?1006l\033[?1015l"
    "\033[?2004l\033[?1l\033>\033[0m\033[?25h\r"
    "\0337\033[r\0338\033[4l\033(B\033)B\017";

// PC colour numbers in the terminal's order (red and blue swap places).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The console's attribute as the program finds it, light grey on black:
// on the normal screen, that is the terminal's own colours.
constexpr std::uint8_t kConsoleStartAttr = 0x07;

std::string ColourFor(std::uint8_t attr, ColourDepth depth) {
    if (attr == kConsoleStartAttr) return "";
    const int fore = attr & 0x0F, back = (attr >> 4) & 0x07;
    if (depth == ColourDepth::kMonochrome) return fore & 8 ? "\033[1m" : "";
    const std::string bright = fore & 8 ? (depth == ColourDepth::kEight ? "1;3" : "9") : "3";
    return "\033[" + bright + std::to_string(kAnsiColour[fore & 7]) + ";4" +
           std::to_string(kAnsiColour[back]) + "m";
}

std::string MoveTo(int row, int col) {
    return "\033[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

}  // namespace

int ScreenLoan::TerminalFd() const {
    return owner_.Fd();
}

// Each row on its own row of the terminal: what lies between its first and
// last non-blank cell, in the colours of the first. A row cleared meanwhile
// is erased, unless the terminal has just been.
void ScreenLoan::PrintChangedRows(bool cleared) {
    std::string out;
    for (const LentRows::Row& row : printed_.TakeChanged(display_, display_.Rows())) {
        if (row.first == row.end) {
            if (!cleared) out += MoveTo(row.number, 1) + "\033[2K";
            continue;
        }
        out += MoveTo(row.number, static_cast<int>(row.first) + 1) +
               ColourFor(row.attribute, owner_.Depth());
        for (std::size_t i = row.first; i < row.end; ++i) {
            if (owner_.Utf8()) {
                out += display_.CellText(static_cast<int>(i) + 1, row.number);
                continue;
            }
            const char32_t ch = text::Cp437ToUnicode(static_cast<std::uint8_t>(row.text[i]));
            out += ch < 0x80 ? static_cast<char>(ch) : '?';
        }
        out += "\033[0m";
    }
    if (out.empty() && !cleared) return;
    if (display_.CursorVisible())
        out += MoveTo(display_.CursorRowOnScreen(), display_.CursorColumn()) + "\033[?25h";
    else
        out += "\033[?25l";
    WriteAll(owner_.Fd(), out);
}

// The console was cleared for the child: so is the terminal. Keys typed
// before the child starts never act after it.
void ScreenLoan::Lend() {
    if (owner_.Taken()) owner_.GiveBackScreen();
    waiter_.DropKeys();
    owner_.SetLent(true);
    terminal_signals::CatchChild(true);
    WriteAll(owner_.Fd(), "\033[0m\033[H\033[2J");
    printed_.ForgetPrinted(display_);
    PrintChangedRows(true);
}

// Keys typed while the child ran were the child's to read: a prompt waits
// for one pressed after the child ended. The child held the terminal's
// foreground, so a resize meanwhile was told to it alone: the size is taken
// again, and the prompt goes on the last row there is now.
void ScreenLoan::TakeBackKeys() {
    terminal_signals::CatchChild(false);
    WriteAll(owner_.Fd(), kCleanState);
    waiter_.DropKeys();
    if (TerminalScreen* screen = owner_.Screen()) screen->KeysOnly();
    owner_.Act({TerminalEvent{TerminalEvent::kResize}});
}

// The signals that would end the program go back to the caller, to be sent
// on to the child; the owner acts on the others (a resize) as it always does.
std::vector<int> ScreenLoan::AwaitSignals() {
    std::vector<int> ending;
    std::vector<TerminalEvent> others;
    for (const TerminalEvent& event : waiter_.Wait(-1, false)) {
        if (event.kind == TerminalEvent::kEnd)
            ending.push_back(event.signal);
        else
            others.push_back(event);
    }
    owner_.Act(others);
    return ending;
}

void ScreenLoan::EndBySignal(int sig) {
    owner_.EndBySignal(sig);
}

// The cursor is shown before the screen is taken, since taking it saves
// the cursor as it is for the way back.
void ScreenLoan::EndLoan() {
    if (!owner_.Lent()) return;
    WriteAll(owner_.Fd(), "\033[?25h");
    owner_.SetLent(false);
    printed_.Clear();
    owner_.RepaintAll();
}

}  // namespace tome::platform
