// The platform on the Windows console: each service its own object on one
// console session (see session.h). The display's cells are written to the
// reader's own console buffer; keys come as console key events, turned into
// the PC convention; files, the printer, drives and program start are the
// Windows host's.
//
// The screen is 80 columns of the console's rows (24 to 255).
//
// This header is kept free of the Windows headers.
#pragma once

#include <memory>

#include "platform/display.h"
#include "platform/expanded_memory.h"
#include "platform/host.h"
#include "platform/memory_arena.h"
#include "platform/services.h"
#include "platform/windows/display_adapter.h"
#include "platform/windows/files.h"
#include "platform/windows/loan.h"
#include "platform/windows/program_start.h"
#include "platform/windows/services.h"
#include "platform/windows/session.h"

namespace tome::platform {

class WindowsPlatform : public Host {
  public:
    // A VGA in mode 3; a monochrome adapter in mode 7 when NO_COLOR is set.
    static std::unique_ptr<WindowsPlatform> Open();
    ~WindowsPlatform() override;
    WindowsPlatform(const WindowsPlatform&) = delete;
    WindowsPlatform& operator=(const WindowsPlatform&) = delete;

    Services services() override {
        return {display_, keys_,   clock_,         exit_,  command_line_,   files_,
                printer_, drives_, program_start_, arena_, expanded_memory_};
    }

  private:
    explicit WindowsPlatform(Adapter adapter);

    ConsoleSession session_;
    ConsoleLoan loan_{session_, display_};
    ConsoleDisplayAdapter display_adapter_{session_, loan_};
    Display display_;
    ConsoleKeys keys_{session_, display_};
    ConsoleClock clock_{session_, display_};
    ConsoleExit exit_{session_};
    ConsoleCommandLine command_line_{session_};
    WindowsFiles files_;
    WindowsPrinter printer_;
    WindowsDrives drives_;
    WindowsProgramStart program_start_{session_, loan_};
    MemoryArena arena_;
    EmulatedExpandedMemory expanded_memory_{EmulatedExpandedMemory::KilobytesFromEnvironment()};
};

}  // namespace tome::platform
