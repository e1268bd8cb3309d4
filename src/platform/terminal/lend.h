// The terminal lent to a child program. Lend gives it back as for the shell,
// clears it and prints the console's lines ("Executing ...") where they
// stand on the console; keys typed so far are dropped. While lent, console
// rows that change are printed in their place (the closing prompt on the
// last row). TakeBackKeys puts a clean state back after the child and reads
// keys again, those typed meanwhile dropped, its output still on view.
// EndLoan ends the loan: the next Present takes the screen again.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/host_rules.h"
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
    std::vector<int> AwaitSignals() override;
    [[noreturn]] void EndBySignal(int sig) override;
    void EndLoan() override;

    // The console's rows that changed since last printed, then its cursor;
    // `cleared`: the terminal has just been cleared.
    void PrintChangedRows(bool cleared);

  private:
    TerminalSession& session_;
    const Display& display_;
    LentRows printed_;
};

}  // namespace tome::platform
