// The console session the Windows services share: the console as the
// reader found it, the screen while it is taken, the control events and
// the input read from the console, and the console lent to a child.
//
// The screen is taken at the first Present, Idle or Delay. Everything the
// program writes to standard output while it is taken is held and written
// once the console has been given back. The user's buffer, its modes and
// the console title come back whenever the screen is given back: at the
// end of the exit chain, on Ctrl+C, Ctrl+Break and the console's close, on
// a crash and while a child program runs. Keys come as console key events;
// a change of the console's size comes as an event too. Waiting blocks on
// the input handle.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/services.h"
#include "platform/windows/console.h"
#include "platform/windows/console_keys.h"

namespace tome::platform {

class ConsoleSession {
  public:
    ConsoleSession() = default;
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    // The display the screen shows and the exit chain that ends the program,
    // once both exist. Installs the control and crash handlers; the console
    // is given back at the bottom of the exit chain.
    void Attach(Display& display, ExitChain& exit);

    WindowsConsole& Console() { return console_; }
    bool Taken() const { return console_.Taken(); }
    bool Lent() const { return lent_; }

    // Takes the screen, or ends the program when there is no console.
    void TakeScreen();
    // Gives the screen back and writes the standard output held meanwhile.
    void GiveBackScreen();
    // The bottom of the exit chain: the last state of the screen written,
    // then the user's console back.
    void RestoreConsole();
    // Ctrl+L: the console's size read again and every cell written.
    void RepaintAll();
    void WriteStdout(std::string_view text);

    // The console lent to a child program: Ctrl+C and Ctrl+Break are the
    // child's while it runs.
    void SetLent(bool lent);
    void ChildRunning(bool running);

    // Ends the program on a control event that came.
    void HandleControlEvents();
    // Takes every waiting console event without blocking: keys in the PC
    // convention onto `keys`, size changes acted on.
    void ReadInput(ConsoleKeyQueue& keys);
    // Sleeps until a control event comes, or console input when `keys_too`,
    // or the timeout (-1: none) passes.
    void WaitForInput(int timeout_ms, bool keys_too);

    // The exit chain run from a console control event, at most once.
    void EndFromOutside(int exit_code);
    // The end of the process: the console given back, the exit code
    // returned to the system.
    [[noreturn]] void EndProcess(int exit_code);

  private:
    [[noreturn]] void CannotTakeScreen();
    void Resized();

    WindowsConsole console_;
    Display* display_ = nullptr;
    ExitChain* exit_ = nullptr;
    bool lent_ = false;
    std::string held_stdout_;
};

}  // namespace tome::platform
