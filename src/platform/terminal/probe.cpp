#include "platform/terminal/probe.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/auxv.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/terminal/builtin.h"
#include "platform/terminal/hyperlinks.h"
#include "platform/terminal/locale_name.h"

namespace tome::platform {

namespace {

// The size the terminal's entry gives, 0 where it gives none. Zero at the
// start, so that it lies with the program's other zeroed data and the write
// copies no page of its initialised data.
int database_rows = 0, database_cols = 0;

// Capability names differ mostly in their first letter.
bool SameName(const char* a, const char* b) {
    return a[0] == b[0] && std::strcmp(a, b) == 0;
}

const BuiltinTerminal* CarriedTerminal(const std::string& term) {
    for (std::size_t i = 0; i < kBuiltinTerminalCount; ++i)
        if (term == kBuiltinTerminals[i].name) return &kBuiltinTerminals[i];
    return nullptr;
}

// Whether the file at `path` holds exactly the compiled entry `carried` was
// made from; `found` tells whether there is a file there at all.
bool HoldsCarriedEntry(const std::string& path, const BuiltinTerminal& carried, bool& found) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    found = fd >= 0 || (errno != ENOENT && errno != ENOTDIR);
    if (fd < 0) return false;
    // One byte more than the carried entry's is asked for: a file gives
    // fewer bytes than asked only at its end. Read into the heap, whose
    // pages the screen's buffers take next, rather than pages of the stack
    // nothing else reaches.
    const std::size_t want = std::min(carried.entry_size, kLargestComparedEntry) + 1;
    std::vector<unsigned char> bytes(want);
    const ssize_t n = read(fd, bytes.data(), want);
    close(fd);
    return n >= 0 && static_cast<std::size_t>(n) == carried.entry_size &&
           EntryDigest(bytes.data(), carried.entry_size) == carried.entry_digest;
}

// The carried description of `term` where the library would load the very
// entry it was made from: the first file of that name along the library's
// search (the user's own directory, then the system's) is that file, by size
// and digest, or there is none and the library would find nothing. Where the
// environment chooses the database, or the program runs with other ids than
// its user's (the library then ignores the environment), the library is left
// to search it.
const BuiltinTerminal* CarriedEntryInUse(const std::string& term) {
    const BuiltinTerminal* carried = CarriedTerminal(term);
    if (carried == nullptr) return nullptr;
    for (const char* chooses : {"TERMINFO", "TERMINFO_DIRS", "TERMCAP"})
        if (std::getenv(chooses) != nullptr) return nullptr;
    // The kernel marks a program started with other ids than its user's.
    if (getauxval(AT_SECURE) != 0) return nullptr;
    const std::string leaf = std::string(1, term[0]) + "/" + term;
    bool found = false;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        const bool same =
            HoldsCarriedEntry(std::string(home) + "/.terminfo/" + leaf, *carried, found);
        if (found) return same ? carried : nullptr;
    }
    for (std::size_t i = 0; i < kDatabaseDirCount; ++i) {
        const bool same =
            HoldsCarriedEntry(std::string(kDatabaseDirs[i]) + "/" + leaf, *carried, found);
        if (found) return same ? carried : nullptr;
    }
    return carried;
}

}  // namespace

std::uint64_t EntryDigest(const unsigned char* bytes, std::size_t size) {
    const auto mix = [](std::uint64_t x) {
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDu;
        x ^= x >> 33;
        x *= 0xC4CEB9FE1A85EC53u;
        return x ^ (x >> 33);
    };
    std::uint64_t digest = size;
    std::size_t at = 0;
    for (; size - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        digest = mix(digest ^ word);
    }
    if (at < size) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; at + k < size; ++k) word |= std::uint64_t{bytes[at + k]} << (8 * k);
        digest = mix(digest ^ word);
    }
    return digest;
}

// The database's entry is the one in use; the terminal's own description
// always wins over the one carried here. Where the entry the library would
// load is the very file a carried description was made from, the carried one
// is that entry, and the library is spared reading and converting it.
std::shared_ptr<TerminfoSession> TerminfoSession::Load(const std::string& term) {
    if (const BuiltinTerminal* carried = CarriedEntryInUse(term))
        return std::shared_ptr<TerminfoSession>(new TerminfoSession(carried));
    return LoadByLibrary(term);
}

// The library is given no terminal: it would only read its modes and size,
// which the host reads for itself. Nor does it load the entry's user-defined
// capabilities: the host asks for standard ones only.
std::shared_ptr<TerminfoSession> TerminfoSession::LoadByLibrary(const std::string& term) {
    int error = 0;
    use_extended_names(FALSE);
    if (setupterm(term.c_str(), -1, &error) == OK)
        return std::shared_ptr<TerminfoSession>(new TerminfoSession(nullptr));
    if (std::shared_ptr<TerminfoSession> carried = Builtin(term)) return carried;
    return Builtin(StandInFor(term));
}

// A terminal the system has no entry for is most often a newer emulator
// whose entry comes with its own package (kitty's, foot's). Those that name
// themselves after xterm speak as it does; any other is asked for no more
// than the ANSI sequences every emulator takes. A dumb terminal says by its
// name that it has no full screen, so it stays unknown.
std::string TerminfoSession::StandInFor(const std::string& term) {
    if (term == "dumb") return {};
    return term.starts_with("xterm") ? "xterm-256color" : "ansi";
}

std::shared_ptr<TerminfoSession> TerminfoSession::Builtin(const std::string& term) {
    const BuiltinTerminal* carried = CarriedTerminal(term);
    return carried ? std::shared_ptr<TerminfoSession>(new TerminfoSession(carried)) : nullptr;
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

TerminfoSession::TerminfoSession(const BuiltinTerminal* builtin) : builtin_(builtin) {
    if (builtin_)
        while (string_count_ < std::size(builtin_->strings) &&
               builtin_->strings[string_count_].name)
            ++string_count_;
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
        if (SameName(capability.name, name)) return &capability;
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
    // The carried strings are in the order of their names.
    const BuiltinString* const end = builtin_->strings + string_count_;
    const BuiltinString* const found = std::lower_bound(
        builtin_->strings, end, name,
        [](const BuiltinString& s, const char* n) { return std::strcmp(s.name, n) < 0; });
    return found != end && SameName(found->name, name) ? found->value : nullptr;
}

int TerminfoSession::Number(const char* name) const {
    if (!builtin_) {
        const auto* loaded = FindLoaded(kLoadedNumbers, name);
        if (!loaded) return tigetnum(name);
        const int value = loaded->value();
        return value >= 0 ? value : -1;  // absent or cancelled
    }
    for (const BuiltinNumber& number : builtin_->numbers) {
        if (!number.name) break;
        if (SameName(number.name, name)) return number.value;
    }
    return -1;
}

bool TerminfoSession::Flag(const char* name) const {
    if (!builtin_) {
        const auto* loaded = FindLoaded(kLoadedFlags, name);
        return loaded ? loaded->value() : tigetflag(name) > 0;
    }
    for (const char* flag : builtin_->flags) {
        if (!flag) break;
        if (SameName(flag, name)) return true;
    }
    return false;
}

const char* const* TerminfoSession::FilledColours(const char* name) const {
    if (!builtin_) return nullptr;
    const char* const* filled = SameName(name, "setaf")   ? builtin_->setaf_filled
                                : SameName(name, "setab") ? builtin_->setab_filled
                                                          : nullptr;
    return filled && filled[0] ? filled : nullptr;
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
    probe.hyperlinks = SendsHyperlinks([](const char* name) { return std::getenv(name); });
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
        rows = database_rows > 0 ? database_rows : 25;
        cols = database_cols > 0 ? database_cols : 80;
    }
}

}  // namespace tome::platform
