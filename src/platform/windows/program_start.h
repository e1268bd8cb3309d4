// A program started from the reader on the Windows console, on the console
// lent to it (see lend.h).
#pragma once

#include <string>

#include "platform/program_start.h"

namespace tome::platform {

class ConsoleSession;
class ConsoleLend;

class WindowsProgramStart : public ProgramStart {
  public:
    WindowsProgramStart(ConsoleSession& session, ConsoleLend& lend)
        : session_(session), lend_(lend) {}
    int Start(const std::string& path, const std::string& tail) override;
    void ResumeScreen() override;

  private:
    ConsoleSession& session_;
    ConsoleLend& lend_;
};

}  // namespace tome::platform
