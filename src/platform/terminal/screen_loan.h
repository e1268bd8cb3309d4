// The terminal lent to a child program. Lend gives it back as for the shell,
// clears it and prints the console's lines ("Executing ...") where they
// stand on the console; keys typed so far are dropped. While lent, console
// rows that change are printed in their place (the closing prompt on the
// last row). TakeBackKeys puts a clean state back after the child and reads
// keys again, those typed meanwhile dropped, its output still on view.
// EndLoan ends the loan: the next Present takes the screen again. A resize
// meanwhile is taken in as at any other time: the closing prompt lands on
// the terminal's last row.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/host_rules.h"
#include "platform/posix/program_start.h"
#include "platform/terminal/waiter.h"

namespace tome::platform {

class TerminalScreenOwner;

class ScreenLoan : public TerminalLoan {
  public:
    ScreenLoan(TerminalScreenOwner& owner, TerminalWaiter& waiter, const Display& display)
        : owner_(owner), waiter_(waiter), display_(display) {}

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
    TerminalScreenOwner& owner_;
    TerminalWaiter& waiter_;
    const Display& display_;
    LentRows printed_;
};

}  // namespace tome::platform
