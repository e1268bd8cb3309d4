// What the terminal host learns about its terminal before taking it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tome::platform {

// The terminal's entry in the terminfo database, loaded once by the probe
// and kept for the run: the output takes its capabilities from the same
// entry. Freed with the last holder.
class TerminfoSession {
  public:
    TerminfoSession() = default;
    ~TerminfoSession();
    TerminfoSession(const TerminfoSession&) = delete;
    TerminfoSession& operator=(const TerminfoSession&) = delete;
};

struct TerminalProbe {
    int fd = -1;          // the controlling terminal, read and written; -1 when there is none
    std::string term;     // its type, as in $TERM
    std::string problem;  // why the screen cannot be shown on it; empty when it can
    bool utf8 = false;    // the locale's character set is UTF-8
    int colours = 0;      // as the database says; 0 for none
    // The terminal keeps a stack of window titles and turns the wheel into
    // Up and Down on the alternate screen, as xterm does.
    bool window_controls = false;
    int rows = 25, cols = 80;
    std::shared_ptr<TerminfoSession> terminfo;  // null when the type is unknown
};

// Opens the controlling terminal and reads it, changing nothing; loads its
// terminfo entry. Sets the program's character-type locale from the
// environment.
TerminalProbe ProbeTerminal();

// Whether a terminal of type `term` (as in $TERM) has the window controls
// of TerminalProbe.
bool HasWindowControls(std::string_view term);

// The terminal's size now: the kernel's idea, else the database's, else 80 × 25.
void ReadTerminalSize(int fd, int& rows, int& cols);

}  // namespace tome::platform
