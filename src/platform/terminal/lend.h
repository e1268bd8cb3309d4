// The terminal lent to a child program. Lend gives it back as for the shell
// and prints the console's lines on the normal screen; TakeBackKeys puts a
// clean state back after the child and reads keys again, its output still
// on view; while lent, console lines that change are printed below it.
// EndLoan ends the loan: the next Present takes the screen again.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/posix/program_start.h"

namespace tome::platform {

class TerminalSession;

class TerminalLend : public TerminalLoan {
  public:
    TerminalLend(TerminalSession& session, const Display& display)
        : session_(session), display_(display) {}

    int TerminalFd() const override;
    void Lend() override;
    void TakeBackKeys() override;
    void EndLoan() override;

    // Rows of the console up to `last_row` that changed since last printed.
    void PrintChangedRows(int last_row);

  private:
    TerminalSession& session_;
    const Display& display_;
    std::vector<std::uint8_t> lent_cells_;  // the console as last printed while lent
};

}  // namespace tome::platform
