// Starting a child program on a POSIX host: without a shell, with the
// reader's environment, the tail split into arguments as a DOS C run-time
// splits it, in its own process group holding the terminal's foreground.
// The terminal is lent to the child for its run (the normal screen, cooked
// mode, the cursor shown) and taken back for keys afterwards.
#pragma once

#include <string>
#include <vector>

#include "platform/program_start.h"

namespace tome::platform {

// What the host does with its terminal around a child's run.
class TerminalLoan {
  public:
    virtual ~TerminalLoan() = default;
    // The terminal the child gets the foreground of; -1 when there is none.
    virtual int TerminalFd() const = 0;
    // Before the child starts: the terminal given back as for the shell.
    virtual void Lend() = 0;
    // After the child ends: a clean state put back and keys read again,
    // what the child printed still on view.
    virtual void TakeBackKeys() = 0;
    // While the child runs: sleeps until a signal comes (the child's end or
    // stop is one) and returns those that would end the program, oldest
    // first; the host acts on the others (a resize) itself.
    virtual std::vector<int> AwaitSignals() = 0;
    // Ends the program by such a signal, through the exit chain.
    [[noreturn]] virtual void EndBySignal(int sig) = 0;
    // The end of the loan: the next Present takes the screen again.
    virtual void EndLoan() = 0;
};

class PosixProgramStart : public ProgramStart {
  public:
    explicit PosixProgramStart(TerminalLoan& loan) : loan_(loan) {}
    int Start(const std::string& path, const std::string& tail) override;
    void ResumeScreen() override { loan_.EndLoan(); }

  private:
    int WaitForChild(int child);

    TerminalLoan& loan_;
};

}  // namespace tome::platform
