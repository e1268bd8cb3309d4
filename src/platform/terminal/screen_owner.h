// The owner of the terminal's screen, which the terminal's services share:
// the terminal as the probe found it, the screen while it is taken, the
// standard output held meanwhile, the terminal lent to a child, and the
// events the waiter hands it (a resize, a stop, the end).
//
// Opening the host only reads the terminal (its type, colours and size);
// the screen is taken (alternate screen, tty modes) at the first Present,
// Idle or Delay, so a program that only prints and ends leaves the screen
// alone. Everything the program writes to standard output while the screen
// is taken is held and written once the terminal has been given back.
//
// The terminal is given back on every way out: the end of the exit chain,
// SIGTERM, SIGHUP, SIGINT and SIGQUIT (after the exit chain, the signal then
// ends the process), crash signals and std::terminate; Ctrl+Z gives it back
// while the program is stopped.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/services.h"
#include "platform/terminal/look.h"
#include "platform/terminal/waiter.h"

namespace tome::platform {

struct TerminalProbe;
class TerminfoSession;
class TerminalScreen;

class TerminalScreenOwner {
  public:
    TerminalScreenOwner(const TerminalProbe& probe, Adapter adapter, TerminalWaiter& waiter);
    ~TerminalScreenOwner();
    TerminalScreenOwner(const TerminalScreenOwner&) = delete;
    TerminalScreenOwner& operator=(const TerminalScreenOwner&) = delete;

    // The display the screen shows and the exit chain that ends the program,
    // once both exist. Installs the signal handlers; the terminal is given
    // back at the bottom of the exit chain.
    void Attach(Display& display, ExitChain& exit);

    int Fd() const { return tty_fd_; }
    bool Utf8() const { return utf8_; }
    ColourDepth Depth() const { return depth_; }
    int TerminalRows() const { return term_rows_; }
    int TerminalColumns() const { return term_cols_; }
    bool TooSmall() const;
    bool Taken() const { return taken_; }
    bool Lent() const { return lent_; }
    // The program has the terminal's keys: the screen is taken or lent.
    bool HasKeys() const { return taken_ || lent_; }
    // The screen once taken; null before.
    TerminalScreen* Screen() const { return screen_.get(); }

    // The bottom of the exit chain: the last state of the screen shown, then
    // the terminal given back; while lent, the modes the reader found put
    // back, whatever the child or a prompt after it left.
    void RestoreTerminal();
    // Takes the screen, or ends the program with the reason it cannot.
    void TakeScreen();
    // Gives the screen back and writes the standard output held meanwhile.
    void GiveBackScreen();
    // The next Present paints every cell, over whatever else wrote on the
    // terminal (Ctrl+L), with the key modes set again.
    void RepaintAll();
    void SetTitle(std::string_view title);
    void Bell();
    void WriteStdout(std::string_view text);

    // The terminal lent to a child program: input is still read meanwhile,
    // and a crash puts back the modes the reader found.
    void SetLent(bool lent);

    // Acts on the waiter's events: a resize, a stop, the end.
    void Act(const std::vector<TerminalEvent>& events);

    // The end of the process: the terminal given back, then the ending
    // signal raised again or the exit code returned to the system.
    [[noreturn]] void EndProcess(int exit_code);
    // Ends the program by a signal, through the exit chain.
    [[noreturn]] void EndBySignal(int sig);

  private:
    [[noreturn]] void CannotTakeScreen(const std::string& why);
    void ArmCrashRestore();
    void Resized();
    void Suspend();

    std::shared_ptr<TerminfoSession> terminfo_;  // kept for the run; freed last
    TerminalWaiter& waiter_;
    int tty_fd_;
    std::string term_;
    std::string problem_;  // why the screen cannot be taken; empty when it can
    bool utf8_;
    bool window_controls_;
    bool hyperlinks_;
    std::string title_;  // code page 437
    ColourDepth depth_;
    int term_rows_, term_cols_;
    std::unique_ptr<TerminalScreen> screen_;
    bool taken_ = false;
    bool lent_ = false;
    std::string held_stdout_;
    Display* display_ = nullptr;
    ExitChain* exit_ = nullptr;
    int ending_signal_ = 0;
};

}  // namespace tome::platform
