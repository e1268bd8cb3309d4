#include "platform/windows/platform.h"

#include <windows.h>

#include "platform/host_rules.h"

namespace tome::platform {

std::unique_ptr<Host> OpenHost() {
    return WindowsPlatform::Open();
}

std::unique_ptr<WindowsPlatform> WindowsPlatform::Open() {
    return std::unique_ptr<WindowsPlatform>(
        new WindowsPlatform(NoColourWanted() ? Adapter::kMda : Adapter::kVga));
}

// The loan is bound to the display before the display is built; it reaches
// it only once the program presents.
WindowsPlatform::WindowsPlatform(Adapter adapter)
    : display_(ScreenRowsFor(session_.Console().Rows()), adapter, display_adapter_),
      printer_(_wgetenv(L"TOME_LPT1")) {
    session_.Attach(display_, exit_);
}

WindowsPlatform::~WindowsPlatform() {
    session_.RestoreConsole();
}

}  // namespace tome::platform
