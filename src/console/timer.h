// The interval timer: channel 0 in rate-generator mode while the viewer runs,
// put back into square-wave mode by an exit handler.
#pragma once

#include "platform/host.h"

namespace tome::console {

class Timer {
  public:
    explicit Timer(platform::Host& host) : host_(host) {}

    void TimerInit();  // installs TimerExit in the exit chain
    void TimerExit();

  private:
    platform::Host& host_;
    platform::Host::ExitHandler saved_exit_;
};

}  // namespace tome::console
