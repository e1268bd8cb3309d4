// The terminal session the terminal's services share: the terminal as the
// probe found it, the screen while it is taken, the signals, and the
// terminal lent to a child.
//
// Opening the session only reads the terminal (its type, colours and size);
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

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/services.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/look.h"

namespace tome::platform {

struct TerminalProbe;
class TerminfoSession;
class TerminalScreen;

// Milliseconds on the system's monotonic clock.
std::uint64_t MonotonicMilliseconds();

class TerminalSession {
  public:
    TerminalSession(const TerminalProbe& probe, Adapter adapter);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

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
    // Forgets what the terminal shows: the next Present paints every cell.
    void InvalidateAll();
    // Ctrl+L: whatever else wrote on the terminal is painted over.
    void Refresh();
    void SetTitle(std::string_view title);
    void Bell();
    void WriteStdout(std::string_view text);

    // The terminal lent to a child program: input is still read meanwhile,
    // and a crash puts back the modes the reader found.
    void SetLent(bool lent);
    // Keys typed so far are dropped: those the terminal holds and those
    // read but not yet taken (the keyboard asks TakeDroppedKeys).
    void DropKeys();
    bool TakeDroppedKeys();

    // Acts on the signals that came: a resize, a stop, the end.
    void HandleSignals();
    // Feeds what the terminal has sent to `decoder`, without waiting: all
    // of it in one read where the last wait saw input come. A terminal that
    // has gone away ends the program as a hang-up does.
    void ReadInput(KeyDecoder& decoder);
    // Sleeps in the kernel until a signal comes, or terminal input when
    // `keys_too`, or the timeout (-1: none) passes.
    void WaitForInput(int timeout_ms, bool keys_too);
    // Returns true once for each change of the screen's rows: the program
    // redraws then.
    bool TakeResizeNews();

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
    int tty_fd_;
    std::string term_;
    std::string problem_;  // why the screen cannot be taken; empty when it can
    bool utf8_;
    bool window_controls_;
    std::string title_;  // code page 437
    ColourDepth depth_;
    int term_rows_, term_cols_;
    std::unique_ptr<TerminalScreen> screen_;
    bool taken_ = false;
    bool lent_ = false;
    bool keys_dropped_ = false;
    // The last wait returned for terminal input that has not been read since.
    bool tty_ready_ = false;
    std::string held_stdout_;
    Display* display_ = nullptr;
    ExitChain* exit_ = nullptr;
    bool resize_announced_ = false;  // the program has heard of the pending resize
    int ending_signal_ = 0;
};

}  // namespace tome::platform
