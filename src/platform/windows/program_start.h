// A program started from the reader on the Windows console, on the console
// lent to it (see loan.h).
#pragma once

#include <string>

#include "platform/program_start.h"

namespace tome::platform {

class ConsoleSession;
class ConsoleLoan;

class WindowsProgramStart : public ProgramStart {
  public:
    WindowsProgramStart(ConsoleSession& session, ConsoleLoan& loan)
        : session_(session), loan_(loan) {}
    int Start(const std::string& path, const std::string& tail) override;
    void ResumeScreen() override;

  private:
    ConsoleSession& session_;
    ConsoleLoan& loan_;
};

}  // namespace tome::platform
