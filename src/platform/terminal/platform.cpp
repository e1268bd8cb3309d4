#include "platform/terminal/platform.h"

#include <cstdlib>

#include "platform/host_rules.h"
#include "platform/terminal/probe.h"

namespace tome::platform {

std::unique_ptr<Host> OpenHost() {
    return TerminalPlatform::Open();
}

std::unique_ptr<TerminalPlatform> TerminalPlatform::Open() {
    const TerminalProbe probe = ProbeTerminal();
    const bool colour = probe.colours >= 8 && !NoColourWanted();
    return std::unique_ptr<TerminalPlatform>(
        new TerminalPlatform(probe, colour ? Adapter::kVga : Adapter::kMda));
}

// The display adapter is bound to the loan before the loan is built; it
// reaches it only once the program presents.
TerminalPlatform::TerminalPlatform(const TerminalProbe& probe, Adapter adapter)
    : waiter_(probe.fd),
      owner_(probe, adapter, waiter_),
      display_adapter_(owner_, loan_),
      display_(ScreenRowsFor(probe.rows), adapter, display_adapter_, probe.cols),
      keys_(waiter_, owner_, display_, KeyDecoder(FunctionKeyLayoutOf(probe.term), probe.utf8)),
      printer_(std::getenv("TOME_LPT1")) {
    owner_.Attach(display_, exit_);
}

TerminalPlatform::~TerminalPlatform() {
    owner_.RestoreTerminal();
}

}  // namespace tome::platform
