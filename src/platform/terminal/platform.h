// The platform on a real terminal: each service its own object on the one
// waiter (waiter.h) and the screen owner (screen_owner.h). The display's cells are shown through
// the terminal's display adapter (ncursesw's terminfo layer); keys are
// decoded into the PC convention; files, the printer channel, drives and
// program start are the POSIX host's.
//
// The screen is 80 columns of the terminal's rows (24 to 255). On a smaller
// terminal the user sees what size is needed instead, and keys still work.
#pragma once

#include <memory>

#include "platform/display.h"
#include "platform/expanded_memory.h"
#include "platform/host.h"
#include "platform/memory_arena.h"
#include "platform/posix/drives.h"
#include "platform/posix/files.h"
#include "platform/posix/program_start.h"
#include "platform/services.h"
#include "platform/terminal/display_adapter.h"
#include "platform/terminal/screen_loan.h"
#include "platform/terminal/screen_owner.h"
#include "platform/terminal/services.h"
#include "platform/terminal/waiter.h"

namespace tome::platform {

struct TerminalProbe;

class TerminalPlatform : public Host {
  public:
    // Reads the terminal without changing it and picks the adapter: a VGA in
    // mode 3 on a colour terminal; a monochrome adapter in mode 7 when the
    // terminal has no colours or NO_COLOR is set.
    static std::unique_ptr<TerminalPlatform> Open();
    ~TerminalPlatform() override;
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    Services services() override {
        return {display_, keys_,   clock_,         exit_,  command_line_,   files_,
                printer_, drives_, program_start_, arena_, expanded_memory_};
    }

  private:
    TerminalPlatform(const TerminalProbe& probe, Adapter adapter);

    TerminalWaiter waiter_;
    TerminalScreenOwner owner_;
    TerminalDisplayAdapter display_adapter_;
    Display display_;
    ScreenLoan loan_{owner_, waiter_, display_};
    TerminalKeys keys_;
    TerminalClock clock_{waiter_, owner_, display_};
    TerminalExit exit_{owner_};
    TerminalCommandLine command_line_{owner_};
    PosixFiles files_;
    PosixPrinter printer_;
    PosixDrives drives_;
    PosixProgramStart program_start_{loan_};
    MemoryArena arena_;
    EmulatedExpandedMemory expanded_memory_{EmulatedExpandedMemory::KilobytesFromEnvironment()};
};

}  // namespace tome::platform
