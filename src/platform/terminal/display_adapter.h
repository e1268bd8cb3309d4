// The display shown on the terminal: the changed cells through the screen,
// the notice in its place on a terminal too small for it, and the console's
// changed lines printed below a child's output while the terminal is lent.
#pragma once

#include <string_view>

#include "platform/display.h"

namespace tome::platform {

class TerminalScreenOwner;
class ScreenLoan;

class TerminalDisplayAdapter : public DisplayAdapter {
  public:
    TerminalDisplayAdapter(TerminalScreenOwner& owner, ScreenLoan& loan)
        : owner_(owner), loan_(loan) {}

    void PresentCells(Display& display) override;
    void RepaintAll() override;
    void RingBell() override;
    void ShowTitle(std::string_view title) override;

  private:
    void PaintNotice(const Display& display);

    TerminalScreenOwner& owner_;
    ScreenLoan& loan_;
};

}  // namespace tome::platform
