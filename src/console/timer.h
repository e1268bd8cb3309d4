// The interval timer: channel 0 in rate-generator mode while the viewer runs,
// put back into square-wave mode by an exit handler.
#pragma once

#include "platform/services.h"

namespace tome::console {

class Timer {
  public:
    Timer(platform::Display& display, platform::ExitChain& exit) : display_(display), exit_(exit) {}

    void TimerInit();  // installs TimerExit in the exit chain
    void TimerExit();

  private:
    platform::Display& display_;
    platform::ExitChain& exit_;
    platform::ExitChain::Handler saved_exit_;
};

}  // namespace tome::console
