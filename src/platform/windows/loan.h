// The console lent to a child program. Lend gives the user's buffer back,
// with the console's lines so far ("Executing ...") printed on it; while
// lent, console rows that change are printed as lines below the child's
// output (the closing prompt). EndLoan ends the loan: the next Present
// takes the screen again and writes every cell.
#pragma once

#include "platform/display.h"
#include "platform/host_rules.h"

namespace tome::platform {

class ConsoleSession;

class ConsoleLoan {
  public:
    ConsoleLoan(ConsoleSession& session, const Display& display)
        : session_(session), display_(display) {}

    void Lend();
    // Keys are read again after the child, with its output still on view.
    void TakeBackKeys();
    void EndLoan();

    // The console's rows up to `last_row` that changed since last printed.
    void PrintChangedRows(int last_row);

  private:
    ConsoleSession& session_;
    const Display& display_;
    LentRows printed_;
};

}  // namespace tome::platform
