/*
 * Lends the console to a child program and takes it back, sharing the session with the display
 * adapter. Lend gives the user's buffer back, marks the session lent and prints the console's rows
 * above the cursor, each as a line. It then records the display as already printed. While lent,
 * the adapter calls PrintChangedRows, which appends changed rows as new lines. EndLoan clears the
 * lent state and the record and asks for a full redraw.
 */
#include "platform/windows/loan.h"

#include <windows.h>

#include <string>

#include "platform/windows/names.h"
#include "platform/windows/session.h"

namespace tome::platform {

void ConsoleLoan::PrintChangedRows(int last_row) {
    std::wstring out;
    for (const LentRows::Row& row : printed_.TakeChanged(display_, last_row)) {
        // A row with no changed cells is skipped. Each printed row starts on a new line and is
        // written from column 1 to row.end, so end 5 writes columns 1 to 5.
        if (row.first == row.end) continue;
        out += L"\r\n";
        for (std::size_t i = 0; i < row.end; ++i)
            out += WideName(display_.CellText(static_cast<int>(i) + 1, row.number));
    }
    DWORD written = 0;
    // The lines go out in one console write, and only when there is something to print.
    if (!out.empty())
        WriteConsoleW(session_.Console().UserBuffer(), out.data(), static_cast<DWORD>(out.size()),
                      &written, nullptr);
}

void ConsoleLoan::Lend() {
    session_.GiveBackScreen();
    printed_.ForgetPrinted(display_);
    session_.SetLent(true);
    // The console's lines so far ("Executing ..."), the last one ended.
    PrintChangedRows(display_.CursorRowOnScreen() - 1);
    DWORD written = 0;
    WriteConsoleW(session_.Console().UserBuffer(), L"\r\n", 2, &written, nullptr);
    // The current display is recorded as printed, so only later changes are printed while lent.
    printed_.TakeAsPrinted(display_);
}

void ConsoleLoan::TakeBackKeys() {
    session_.Console().KeysOnly();
}

void ConsoleLoan::EndLoan() {
    // Calling this when the console is not lent does nothing.
    if (!session_.Lent()) return;
    session_.SetLent(false);
    printed_.Clear();
    session_.Console().RedrawAll();
}

}  // namespace tome::platform
