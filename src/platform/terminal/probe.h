// What the terminal host learns about its terminal before taking it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tome::platform {

struct BuiltinTerminal;

// The terminal's capabilities, loaded once by the probe and kept for the
// run: the output takes them from the same session. They come from the
// terminal's entry in the terminfo database, else from the description the
// reader carries for a common terminal. Freed with the last holder.
class TerminfoSession {
  public:
    // Null only for a dumb terminal nothing describes. Where the
    // database's entry is the very file a carried description was made
    // from, the session is that description.
    static std::shared_ptr<TerminfoSession> Load(const std::string& term);
    // The library's reading of the database's entry, or the carried
    // description where the database has none, or else the carried one that
    // stands in for an unknown terminal; null for a dumb terminal only.
    static std::shared_ptr<TerminfoSession> LoadByLibrary(const std::string& term);
    // The carried description used for a terminal nothing describes.
    static std::string StandInFor(const std::string& term);
    // The description the reader carries for `term`, whatever the database
    // holds; null when it carries none.
    static std::shared_ptr<TerminfoSession> Builtin(const std::string& term);
    ~TerminfoSession();
    TerminfoSession(const TerminfoSession&) = delete;
    TerminfoSession& operator=(const TerminfoSession&) = delete;

    const char* String(const char* name) const;  // null when the terminal has none
    int Number(const char* name) const;          // -1 when the terminal has none
    bool Flag(const char* name) const;
    // setaf or setab as filled in for colours 0 to 15, where the carried
    // description has them filled; null otherwise (the library fills them).
    const char* const* FilledColours(const char* name) const;
    // The description is the one the reader carries, not the library's.
    bool Carried() const { return builtin_ != nullptr; }

  private:
    explicit TerminfoSession(const BuiltinTerminal* builtin);

    const BuiltinTerminal* builtin_;  // null: the database's entry
    std::size_t string_count_ = 0;    // the carried description's strings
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
    // A web address's cells go out as a hyperlink (SendsHyperlinks).
    bool hyperlinks = false;
    int rows = 25, cols = 80;
    std::shared_ptr<TerminfoSession> terminfo;  // null when the type is unknown
};

// Opens the controlling terminal and reads it, changing nothing; loads its
// terminfo entry. Sets the program's character-type locale from the
// environment, unless the locale's name says UTF-8.
TerminalProbe ProbeTerminal();

// Whether a terminal of type `term` (as in $TERM) has the window controls
// of TerminalProbe.
bool HasWindowControls(std::string_view term);

// The terminal's size now: the kernel's idea, else the database's, else 80 × 25.
void ReadTerminalSize(int fd, int& rows, int& cols);

}  // namespace tome::platform
