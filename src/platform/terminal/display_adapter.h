// The display shown on the terminal: the changed cells through the screen,
// the notice in its place on a terminal too small for it, and the console's
// changed lines printed below a child's output while the terminal is lent.
#pragma once

#include <string_view>

#include "platform/display.h"

namespace tome::platform {

class TerminalSession;
class TerminalLend;

class TerminalDisplayAdapter : public DisplayAdapter {
  public:
    TerminalDisplayAdapter(TerminalSession& session, TerminalLend& lend)
        : session_(session), lend_(lend) {}

    void PresentCells(Display& display) override;
    void RepaintAll() override;
    void RingBell() override;
    void ShowTitle(std::string_view title) override;

  private:
    void PaintNotice();

    TerminalSession& session_;
    TerminalLend& lend_;
};

}  // namespace tome::platform
