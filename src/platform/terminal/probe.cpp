#include "platform/terminal/probe.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/builtin.h"
#include "platform/terminal/locale_name.h"

namespace tome::platform {

namespace {

int database_rows = 25, database_cols = 80;

}  // namespace

// The database's entry is the one in use when it loads; the terminal's own
// description always wins over the one carried here. The library is given no
// terminal: it would only read its modes and size, which the host reads for
// itself. Nor does it load the entry's user-defined capabilities: the host
// asks for standard ones only.
std::shared_ptr<TerminfoSession> TerminfoSession::Load(const std::string& term) {
    int error = 0;
    use_extended_names(FALSE);
    if (setupterm(term.c_str(), -1, &error) == OK)
        return std::shared_ptr<TerminfoSession>(new TerminfoSession(nullptr));
    return Builtin(term);
}

std::shared_ptr<TerminfoSession> TerminfoSession::Builtin(const std::string& term) {
    for (std::size_t i = 0; i < kBuiltinTerminalCount; ++i)
        if (term == kBuiltinTerminals[i].name)
            return std::shared_ptr<TerminfoSession>(new TerminfoSession(&kBuiltinTerminals[i]));
    return nullptr;
}

// The terminal database has no capability for the title stack or the
// alternate-scroll mode; the type's name tells: xterm and the terminals that
// call themselves xterm, tmux and screen. The Linux console and the rest get
// neither.
bool HasWindowControls(std::string_view term) {
    for (std::string_view family : {"xterm", "tmux", "screen"})
        if (term.substr(0, family.size()) == family) return true;
    return false;
}

TerminfoSession::~TerminfoSession() {
    if (!builtin_) del_curterm(cur_term);
}

namespace {

// The capabilities the host reads, as the loaded entry holds them. Found
// here, they spare the library building its table of every capability name,
// which its own lookup does on the first call; any other name goes to it.
template <typename Value>
struct LoadedCapability {
    const char* name;
    Value (*value)();
};

constexpr LoadedCapability<const char*> kLoadedStrings[] = {
    {"acsc", []() -> const char* { return acs_chars; }},
    {"bel", []() -> const char* { return bell; }},
    {"blink", []() -> const char* { return enter_blink_mode; }},
    {"bold", []() -> const char* { return enter_bold_mode; }},
    {"civis", []() -> const char* { return cursor_invisible; }},
    {"clear", []() -> const char* { return clear_screen; }},
    {"cnorm", []() -> const char* { return cursor_normal; }},
    {"cr", []() -> const char* { return carriage_return; }},
    {"csr", []() -> const char* { return change_scroll_region; }},
    {"cub", []() -> const char* { return parm_left_cursor; }},
    {"cub1", []() -> const char* { return cursor_left; }},
    {"cud1", []() -> const char* { return cursor_down; }},
    {"cuf", []() -> const char* { return parm_right_cursor; }},
    {"cuf1", []() -> const char* { return cursor_right; }},
    {"cup", []() -> const char* { return cursor_address; }},
    {"cuu", []() -> const char* { return parm_up_cursor; }},
    {"cuu1", []() -> const char* { return cursor_up; }},
    {"ech", []() -> const char* { return erase_chars; }},
    {"el", []() -> const char* { return clr_eol; }},
    {"enacs", []() -> const char* { return ena_acs; }},
    {"hpa", []() -> const char* { return column_address; }},
    {"ind", []() -> const char* { return scroll_forward; }},
    {"rev", []() -> const char* { return enter_reverse_mode; }},
    {"ri", []() -> const char* { return scroll_reverse; }},
    {"rmacs", []() -> const char* { return exit_alt_charset_mode; }},
    {"rmcup", []() -> const char* { return exit_ca_mode; }},
    {"rmir", []() -> const char* { return exit_insert_mode; }},
    {"setab", []() -> const char* { return set_a_background; }},
    {"setaf", []() -> const char* { return set_a_foreground; }},
    {"sgr0", []() -> const char* { return exit_attribute_mode; }},
    {"smacs", []() -> const char* { return enter_alt_charset_mode; }},
    {"smcup", []() -> const char* { return enter_ca_mode; }},
    {"smul", []() -> const char* { return enter_underline_mode; }},
    {"vpa", []() -> const char* { return row_address; }},
};
constexpr LoadedCapability<int> kLoadedNumbers[] = {
    {"colors", []() -> int { return max_colors; }},
    {"cols", []() -> int { return columns; }},
    {"lines", []() -> int { return lines; }},
};
constexpr LoadedCapability<bool> kLoadedFlags[] = {
    {"am", []() -> bool { return auto_right_margin; }},
    {"bce", []() -> bool { return back_color_erase; }},
    {"xenl", []() -> bool { return eat_newline_glitch; }},
};

template <typename Value, std::size_t N>
const LoadedCapability<Value>* FindLoaded(const LoadedCapability<Value> (&table)[N],
                                          const char* name) {
    for (const LoadedCapability<Value>& capability : table)
        if (capability.name[0] == name[0] && std::strcmp(capability.name, name) == 0)
            return &capability;
    return nullptr;
}

}  // namespace

const char* TerminfoSession::String(const char* name) const {
    if (!builtin_) {
        const auto* loaded = FindLoaded(kLoadedStrings, name);
        const char* value = loaded ? loaded->value() : tigetstr(name);
        // A capability the entry cancels is none.
        return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
    }
    for (const BuiltinString& string : builtin_->strings)
        if (string.name && std::strcmp(string.name, name) == 0) return string.value;
    return nullptr;
}

int TerminfoSession::Number(const char* name) const {
    if (!builtin_) {
        const auto* loaded = FindLoaded(kLoadedNumbers, name);
        if (!loaded) return tigetnum(name);
        const int value = loaded->value();
        return value >= 0 ? value : -1;  // absent or cancelled
    }
    for (const BuiltinNumber& number : builtin_->numbers)
        if (number.name && std::strcmp(number.name, name) == 0) return number.value;
    return -1;
}

bool TerminfoSession::Flag(const char* name) const {
    if (!builtin_) {
        const auto* loaded = FindLoaded(kLoadedFlags, name);
        return loaded ? loaded->value() : tigetflag(name) > 0;
    }
    for (const char* flag : builtin_->flags)
        if (flag && std::strcmp(flag, name) == 0) return true;
    return false;
}

TerminalProbe ProbeTerminal() {
    TerminalProbe probe;
    // Only the character type follows the environment: numbers keep their
    // C form whatever the user's locale. A locale whose name says UTF-8 is
    // not loaded: the loaded one would say UTF-8 too (and where it cannot be
    // loaded its name is what tells the character set the terminal
    // expects), and the files take names in UTF-8 under the C locale as
    // under a UTF-8 one. That spares the start-up reading the locale files.
    // Any other name is loaded, and its character set decides.
    const char* locale = CtypeLocaleName();
    if (NamesUtf8(locale))
        probe.utf8 = true;
    else
        probe.utf8 = std::setlocale(LC_CTYPE, "") != nullptr &&
                     std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    const char* term = std::getenv("TERM");
    probe.term = term && *term ? term : "dumb";
    probe.window_controls = HasWindowControls(probe.term);
    probe.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (probe.fd < 0) {
        probe.problem = "there is no terminal to show the screen on";
        return probe;
    }
    probe.terminfo = TerminfoSession::Load(probe.term);
    if (!probe.terminfo) {
        probe.problem = "the terminal type \"" + probe.term + "\" is unknown";
    } else {
        const TerminfoSession& terminfo = *probe.terminfo;
        if (!terminfo.String("cup"))
            probe.problem = "the terminal type \"" + probe.term + "\" cannot show a full screen";
        probe.colours = std::max(terminfo.Number("colors"), 0);
        if (terminfo.Number("lines") > 0) database_rows = terminfo.Number("lines");
        if (terminfo.Number("cols") > 0) database_cols = terminfo.Number("cols");
    }
    ReadTerminalSize(probe.fd, probe.rows, probe.cols);
    return probe;
}

void ReadTerminalSize(int fd, int& rows, int& cols) {
    struct winsize size = {};
    if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        cols = size.ws_col;
    } else {
        rows = database_rows;
        cols = database_cols;
    }
}

}  // namespace tome::platform
