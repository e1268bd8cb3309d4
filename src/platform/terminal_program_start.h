// Program start on the terminal: the child gets the terminal for its run.
#pragma once

#include "platform/program_start.h"
#include "platform/terminal_host.h"

namespace tome::platform {

class TerminalProgramStart : public ProgramStart {
  public:
    explicit TerminalProgramStart(TerminalHost& host) : host_(host) {}

    int Start(const std::string& path, const std::string& tail) override;
    void ResumeScreen() override { host_.ResumeScreen(); }

  private:
    int Wait(int child);

    TerminalHost& host_;
};

}  // namespace tome::platform
