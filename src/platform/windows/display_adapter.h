// The display shown on the Windows console: the changed cells written to
// the reader's buffer, and the console's changed lines printed below a
// child's output while the console is lent.
#pragma once

#include <string_view>

#include "platform/display.h"

namespace tome::platform {

class ConsoleSession;
class ConsoleLoan;

class ConsoleDisplayAdapter : public DisplayAdapter {
  public:
    ConsoleDisplayAdapter(ConsoleSession& session, ConsoleLoan& loan)
        : session_(session), loan_(loan) {}

    void PresentCells(Display& display) override;
    void RepaintAll() override;
    void RingBell() override;
    void ShowTitle(std::string_view title) override;

  private:
    ConsoleSession& session_;
    ConsoleLoan& loan_;
};

}  // namespace tome::platform
