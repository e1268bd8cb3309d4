#include "platform/terminal_probe.h"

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

#include "platform/locale_name.h"

namespace tome::platform {

namespace {

int database_rows = 25, database_cols = 80;

bool HasCapability(const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<char*>(-1);
}

}  // namespace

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
    del_curterm(cur_term);
}

TerminalProbe ProbeTerminal() {
    TerminalProbe probe;
    // Only the character type follows the environment: numbers keep their
    // C form whatever the user's locale.
    // Where the locale cannot be loaded, its name still tells the character
    // set that the terminal expects.
    if (std::setlocale(LC_CTYPE, "") != nullptr)
        probe.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    else
        probe.utf8 = NamesUtf8(CtypeLocaleName());
    const char* term = std::getenv("TERM");
    probe.term = term && *term ? term : "dumb";
    probe.window_controls = HasWindowControls(probe.term);
    probe.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (probe.fd < 0) {
        probe.problem = "there is no terminal to show the screen on";
        return probe;
    }
    int error = 0;
    if (setupterm(probe.term.c_str(), probe.fd, &error) != OK) {
        probe.problem = "the terminal type \"" + probe.term + "\" is unknown";
    } else {
        if (!HasCapability("cup"))
            probe.problem = "the terminal type \"" + probe.term + "\" cannot show a full screen";
        probe.colours = std::max(tigetnum("colors"), 0);
        if (tigetnum("lines") > 0) database_rows = tigetnum("lines");
        if (tigetnum("cols") > 0) database_cols = tigetnum("cols");
        probe.terminfo = std::make_shared<TerminfoSession>();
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
