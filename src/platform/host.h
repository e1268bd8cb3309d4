// The host the reader runs on, opened without the program knowing which it
// is: the terminal, or the Windows console.
#pragma once

#include <memory>

#include "platform/services.h"

namespace tome::platform {

class Host {
  public:
    virtual ~Host() = default;
    virtual Services services() = 0;
};

// The host of the system the reader is built for. Opening it only reads the
// terminal or console; the screen is taken at the first Present, Idle or
// Delay, and given back when the host goes or the exit chain ends.
std::unique_ptr<Host> OpenHost();

}  // namespace tome::platform
