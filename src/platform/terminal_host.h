// The real host: the cell buffer shown on a terminal (through ncursesw's
// terminfo layer), keys read from the terminal and decoded into the PC
// convention.
//
// Opening the host only reads the terminal (its type, colours and size); the
// screen is taken (alternate screen, tty modes) at the first Present, Idle
// or Delay, so a program that only prints and ends leaves the screen alone.
// Everything the program writes to standard output while the screen is taken
// is held and written once the terminal has been given back.
//
// The screen is 80 columns of the terminal's rows (24 to 255). On a smaller
// terminal the user sees what size is needed instead, and keys still work.
// The terminal is given back on every way out: the end of the exit chain,
// SIGTERM, SIGHUP, SIGINT and SIGQUIT (after the exit chain, the signal then
// ends the process), crash signals and std::terminate; Ctrl+Z gives it back
// while the program is stopped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/key_decoder.h"

namespace tome::platform {

struct TerminalProbe;
class TerminalScreen;

// How the attribute byte's colours reach the terminal.
enum class ColourDepth {
    kMonochrome,  // video mode 7: normal, bright, underline, reverse, invisible
    kEight,       // bright foregrounds through bold, bright backgrounds dimmed
    kSixteen,     // every PC colour exactly
};

class TerminalHost : public Host {
  public:
    // The smallest terminal the screen is shown on.
    static constexpr int kMinRows = 24;

    // Reads the terminal without changing it and picks the adapter: a VGA in
    // mode 3 on a colour terminal; a monochrome adapter in mode 7 when the
    // terminal has no colours or NO_COLOR is set.
    static std::unique_ptr<TerminalHost> Open();
    ~TerminalHost() override;

    bool KeyPressed() override;
    std::uint8_t ReadKey() override;
    void Idle() override;
    void Delay(int milliseconds) override;
    std::uint64_t NowMilliseconds() override;
    void Bell() override;
    void WriteStdout(std::string_view text) override;
    void Present() override;

    // terminal_lend.cpp: the terminal lent to a child program. Lend gives it
    // back as for the shell and prints the console's lines on the normal
    // screen; TakeBackKeys puts a clean state back after the child and reads
    // keys again, its output still on view; while lent, console lines that
    // change are printed below it. ResumeScreen ends the loan.
    void LendTerminal();
    void TakeBackKeys();
    void ResumeScreen();
    int TerminalFd() const { return tty_fd_; }

  protected:
    [[noreturn]] void EndProcess(int exit_code) override;

  private:
    TerminalHost(const TerminalProbe& probe, Adapter adapter);

    // terminal_host.cpp: the terminal, signals, keys and waiting.
    void TakeScreen();
    void GiveBackScreen();
    void RestoreTerminal();
    [[noreturn]] void CannotTakeScreen(const std::string& why);
    void ArmCrashRestore();
    void HandleSignals();
    void Resized();
    void Suspend();
    void ReadInput();
    void WaitForInput(int timeout_ms, bool keys_too);
    [[noreturn]] void EndBySignal(int sig);

    // terminal_present.cpp: bringing the terminal up to date.
    bool TooSmall() const;
    void PaintNotice();
    void PlaceCursor();
    void InvalidateAll();

    // terminal_lend.cpp.
    void PrintLentRows(int last_row);

    int tty_fd_;
    std::string term_;
    std::string problem_;  // why the screen cannot be taken; empty when it can
    bool utf8_;
    ColourDepth depth_;
    int term_rows_, term_cols_;
    std::unique_ptr<TerminalScreen> screen_;
    bool taken_ = false;
    bool notice_shown_ = false;
    KeyDecoder decoder_;
    std::string held_stdout_;
    bool resize_announced_ = false;  // Idle has returned for the pending resize
    int ending_signal_ = 0;
    bool lent_ = false;
    std::vector<std::uint8_t> lent_cells_;  // the console as last printed while lent
};

}  // namespace tome::platform
