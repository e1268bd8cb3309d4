// A terminal for end-to-end tests: a program of the project runs in a
// pseudo-terminal, its output goes through a terminal emulator (libvterm),
// keys are sent as a terminal sends them, and the screen is read back cell by
// cell, with colours and attributes.
//
//   TerminalSession session({.program = BuildPath("tests/tome-console-demo"),
//                            .args = {"--keys"}});
//   ASSERT_TRUE(session.WaitForText("Press keys")) << session.ScreenText();
//   session.SendKey("PgUp");                 // as xterm sends it: ESC [ 5 ~
//   ASSERT_TRUE(session.WaitForRow(4, "key 0 73"));
//   Cell cell = session.CellAt(1, 1);        // column, row, from 1 as on the PC
//   EXPECT_EQ(cell.ch, U'┌');
//   EXPECT_EQ(cell.PcFore(), 14);            // yellow, as a PC colour number
//   session.Signal(SIGTERM);
//   EXPECT_EQ(session.WaitForExit().signal, SIGTERM);
//
// The session is 80 × 25 with TERM=xterm-256color and a UTF-8 locale unless
// the options say otherwise. Everything is driven from the test's thread:
// the Wait functions read the program's output until their condition holds
// or their time is up (they return false then; print ScreenText() to see
// why). Nothing waits a fixed time. Send and Resize do not wait for the
// program's answer: follow them with a Wait.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace tome::e2e {

// A path under the build directory (TOME_BUILD_DIR, set by the build).
std::string BuildPath(std::string_view relative);
// The program `name` as the PATH finds it, or empty: the harness runs a
// program by its path.
std::string FindOnPath(std::string_view name);

constexpr int kDefaultTimeoutMs = 5000;

struct SessionOptions {
    std::string program;
    std::vector<std::string> args;
    int rows = 25, cols = 80;
    std::string term = "xterm-256color";
    // Set in the program's environment, over the test's own. LINES, COLUMNS
    // and NO_COLOR are removed from it first, and LC_ALL is C.UTF-8.
    std::map<std::string, std::string> env;
    // The program's working directory; empty: the test's own.
    std::string cwd;
};

// A colour as the program asked for it.
struct Colour {
    bool is_default = true;  // the terminal's default colour
    int index = -1;          // a palette index (0-255), or -1 for default or direct RGB
    std::uint8_t red = 0, green = 0, blue = 0;  // as the emulator's palette shows it
};

// What the emulator reports of the terminal's modes.
struct ScreenModes {
    bool alt_screen = false;
    bool cursor_visible = true;
};

// The PC colour (0-15) of a palette index 0-15, or -1.
int PcColourOfIndex(int index);

struct Cell {
    char32_t ch = U' ';
    std::string text = " ";  // every character of the cell, UTF-8; empty for a wide one's second
    int width = 1;           // 2 for a wide character's first cell
    Colour fore, back;
    bool bold = false, underline = false, blink = false, reverse = false;

    // The PC colour number (0-15) of the foreground, counting bold as bright
    // as an 8-colour terminal shows it; -1 for the default colour.
    int PcFore() const;
    int PcBack() const;
};

// Cells the program wrote inside a terminal hyperlink ("OSC 8"): the address,
// the row and the first and last column (from 1) between its opening and its
// closing; last is first - 1 where the cursor left the row or went back.
struct HyperlinkRun {
    std::string address;
    int row = 0, first = 0, last = 0;
};

struct ExitStatus {
    bool ended = false;  // false: still running when the wait gave up
    int code = -1;       // exit code when it exited
    int signal = 0;      // the signal that ended it, else 0
};

// The key named as "PgDn", "Alt+C", "Shift+F1", "Ctrl+Left", "Esc", "Enter",
// "a", ... in the bytes xterm sends for it (cursor keys in normal mode).
// Empty for a name it does not know.
std::string XtermKey(std::string_view name);

// termios in the form `stty -g` prints, for comparing modes.
std::string TtyModesText(const termios& modes);

class TerminalSession {
  public:
    explicit TerminalSession(SessionOptions options);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // --- Input, as the terminal sends it.
    void Send(std::string_view bytes);
    void SendKey(std::string_view name);  // see XtermKey; fails the test for an unknown name

    // --- Waiting. Each reads output until the condition holds (true) or
    // the time is up (false).
    bool WaitFor(const std::function<bool()>& condition, int timeout_ms = kDefaultTimeoutMs);
    bool WaitForText(std::string_view text, int timeout_ms = kDefaultTimeoutMs);
    bool WaitForRow(int row, std::string_view text, int timeout_ms = kDefaultTimeoutMs);
    // Reads output until none has come for `quiet_ms`.
    void Settle(int quiet_ms = 150);

    // --- The screen. Columns and rows count from 1.
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    Cell CellAt(int col, int row) const;
    std::string RowText(int row) const;  // UTF-8, without trailing blanks
    // `count` cells of a row from `col`, each as its text and a '|', the
    // second cell of a wide character as '~'.
    std::string CellsText(int col, int row, int count) const;
    std::string ScreenText() const;  // every row, numbered, for failure messages
    bool AltScreen() const { return modes_.alt_screen; }
    bool CursorVisible() const { return modes_.cursor_visible; }
    int CursorCol() const;
    int CursorRow() const;

    // --- The terminal.
    void Resize(int rows, int cols);  // the program gets SIGWINCH
    std::size_t BytesReceived() const { return output_.size(); }
    // When the last output was read: for timing what the program wrote apart
    // from the emulator's and the condition's own work on it.
    std::chrono::steady_clock::time_point LastOutputAt() const { return last_output_at_; }
    // When the program was started, once the emulator was made: a start-up
    // timed from here leaves out the emulator's screens, which grow with the
    // width.
    std::chrono::steady_clock::time_point StartedAt() const { return started_at_; }
    const std::string& Output() const { return output_; }  // every byte the program wrote
    // Every hyperlink the program wrote, in order; one still open when the
    // output ended is not among them.
    const std::vector<HyperlinkRun>& HyperlinkRuns() const { return link_runs_; }
    termios TtyModes() const;  // of the pseudo-terminal, now
    const termios& InitialTtyModes() const { return initial_modes_; }

    // --- The program.
    pid_t Pid() const { return pid_; }
    void Signal(int sig);
    ExitStatus WaitForExit(int timeout_ms = kDefaultTimeoutMs);

  private:
    void Pump(int timeout_ms);
    void Feed();
    void RecordHyperlink(std::string_view command);

    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    ExitStatus status_;
    int rows_, cols_;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::string output_;
    std::chrono::steady_clock::time_point last_output_at_, started_at_;
    ScreenModes modes_;
    std::size_t fed_ = 0;  // the bytes of output_ the emulator has had
    // The hyperlinks, which the emulator does not keep: the one open and
    // those closed.
    bool link_open_ = false;
    HyperlinkRun open_link_;
    std::vector<HyperlinkRun> link_runs_;
    termios initial_modes_ = {};
};

}  // namespace tome::e2e
