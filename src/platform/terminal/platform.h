// The platform on a real terminal: the cell buffer shown on it (through
// ncursesw's terminfo layer), keys read from it and decoded into the PC
// convention, the clock, the exit chain, standard output, files and the
// printer channel. One object owns the terminal session; each service is a
// small object on it.
//
// Opening the platform only reads the terminal (its type, colours and size); the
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

#include "platform/drives.h"
#include "platform/expanded_memory.h"
#include "platform/terminal/key_decoder.h"
#include "platform/memory_arena.h"
#include "platform/program_start.h"
#include "platform/services.h"
#include "platform/posix/files.h"

namespace tome::platform {

struct TerminalProbe;
class TerminfoSession;
class TerminalScreen;

// How the attribute byte's colours reach the terminal.
enum class ColourDepth {
    kMonochrome,  // video mode 7: normal, bright, underline, reverse, invisible
    kEight,       // bright foregrounds through bold, bright backgrounds dimmed
    kSixteen,     // every PC colour exactly
};

class TerminalPlatform {
  public:
    // The smallest terminal the screen is shown on.
    static constexpr int kMinRows = 24;

    // Reads the terminal without changing it and picks the adapter: a VGA in
    // mode 3 on a colour terminal; a monochrome adapter in mode 7 when the
    // terminal has no colours or NO_COLOR is set.
    static std::unique_ptr<TerminalPlatform> Open();
    ~TerminalPlatform();
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    Services services() {
        return {display_, keys_,   clock_,         exit_,  command_line_,   files_,
                printer_, drives_, program_start_, arena_, expanded_memory_};
    }

  private:
    struct TerminalDisplay : Display {
        TerminalDisplay(TerminalPlatform& t, int rows, Adapter adapter)
            : Display(rows, adapter), terminal(t) {}
        void Bell() override { terminal.Bell(); }
        void Present() override { terminal.Present(); }
        void Refresh() override { terminal.Refresh(); }
        void SetTitle(std::string_view title) override { terminal.SetTitle(title); }
        using Display::ResizeScreen;
        TerminalPlatform& terminal;
    };
    struct TerminalKeys : KeyInput {
        explicit TerminalKeys(TerminalPlatform& t) : terminal(t) {}
        bool KeyPressed() override { return terminal.KeyPressed(); }
        std::uint8_t ReadKey() override { return terminal.ReadKey(); }
        void Idle() override { terminal.Idle(); }
        TerminalPlatform& terminal;
    };
    struct TerminalClock : Clock {
        explicit TerminalClock(TerminalPlatform& t) : terminal(t) {}
        void Delay(int milliseconds) override { terminal.Delay(milliseconds); }
        std::uint64_t NowMilliseconds() override;
        TerminalPlatform& terminal;
    };
    struct TerminalExit : ExitChain {
        explicit TerminalExit(TerminalPlatform& t) : terminal(t) {}
        [[noreturn]] void EndProcess(int exit_code) override { terminal.EndProcess(exit_code); }
        TerminalPlatform& terminal;
    };
    struct TerminalCommandLine : CommandLine {
        explicit TerminalCommandLine(TerminalPlatform& t) : terminal(t) {}
        void WriteStdout(std::string_view text) override { terminal.WriteStdout(text); }
        TerminalPlatform& terminal;
    };
    struct TerminalProgramStart : ProgramStart {
        explicit TerminalProgramStart(TerminalPlatform& t) : terminal(t) {}
        int Start(const std::string& path, const std::string& tail) override {
            return terminal.StartProgram(path, tail);
        }
        void ResumeScreen() override { terminal.ResumeScreen(); }
        TerminalPlatform& terminal;
    };

    TerminalPlatform(const TerminalProbe& probe, Adapter adapter);

    bool KeyPressed();
    std::uint8_t ReadKey();
    void Idle();
    void Delay(int milliseconds);
    std::uint64_t Now() { return clock_.NowMilliseconds(); }
    void Bell();
    void WriteStdout(std::string_view text);
    void Present();
    void Refresh();
    void SetTitle(std::string_view title);
    [[noreturn]] void EndProcess(int exit_code);

    // platform.cpp: the terminal, signals, keys and waiting.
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

    // present.cpp: bringing the terminal up to date.
    bool TooSmall() const;
    void PaintNotice();
    void PlaceCursor();
    void InvalidateAll();

    // lend.cpp: the terminal lent to a child program. LendTerminal
    // gives it back as for the shell, clears it and prints the console's
    // lines on the normal screen; TakeBackKeys puts a clean state back after
    // the child and reads keys again, its output still on view; while lent,
    // console rows that change are printed in their place. ResumeScreen
    // ends the loan: the next Present takes the screen again. RestoreLent
    // is the way out while lent: the modes the reader found come back.
    // WaitForChild returns the ending signal that came meanwhile (passed on
    // to the child), or 0.
    int StartProgram(const std::string& path, const std::string& tail);
    int WaitForChild(int child);
    void LendTerminal();
    void TakeBackKeys();
    void ResumeScreen();
    void PrintLentRows(bool cleared);
    void RestoreLent();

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
    bool notice_shown_ = false;
    KeyDecoder decoder_;
    std::string held_stdout_;
    TerminalDisplay display_;
    TerminalKeys keys_{*this};
    TerminalClock clock_{*this};
    TerminalExit exit_{*this};
    TerminalCommandLine command_line_{*this};
    TerminalFiles files_;
    TerminalPrinter printer_;
    PosixDrives drives_;
    TerminalProgramStart program_start_{*this};
    MemoryArena arena_;
    EmulatedExpandedMemory expanded_memory_{EmulatedExpandedMemory::KilobytesFromEnvironment()};
    bool resize_announced_ = false;  // Idle has returned for the pending resize
    int ending_signal_ = 0;
    bool lent_ = false;
    std::vector<std::uint8_t> lent_cells_;  // the console as last printed while lent
};

}  // namespace tome::platform
