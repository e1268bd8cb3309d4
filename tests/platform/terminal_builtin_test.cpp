// The terminal descriptions the reader carries: for each, the output sends
// the same bytes as with this machine's terminfo entry of the same name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/builtin.h"
#include "platform/terminal/output.h"
#include "platform/terminal/probe.h"
#include "support/temp_dir.h"

// Last: its macros (lines, columns) would break the headers above.
#include <curses.h>
#include <term.h>

namespace tome::platform {
namespace {

// What the output sends for a screen's worth of work: entering, moves,
// every pen, the line-drawing set, erasing, scrolling and leaving.
std::string OutputBytes(const TerminfoSession& terminfo, bool utf8) {
    const std::unique_ptr<TerminalOutput> out = TerminalOutput::Open(terminfo, utf8, false);
    out->Resize(25, 80);
    out->EnterScreen();
    out->ClearScreen();
    out->ShowCursor(false);
    for (TerminalColour colour = 0; colour < 16; ++colour) {
        out->MoveTo(colour, colour * 3);
        const std::uint8_t attrs = static_cast<std::uint8_t>(colour % 16);
        out->Put({U'é', attrs, colour, static_cast<TerminalColour>(15 - colour)});
        out->Put({'q', kLookLineDrawing, kDefaultColour, colour});
        out->MoveTo(colour + 1, colour);
        out->MoveTo(colour, 79);
        out->Put({U'x', 0, colour, kDefaultColour});
    }
    out->UseFillPen(7, 4);
    out->MoveTo(3, 10);
    out->Erase(5);
    out->Erase(70);
    out->Scroll(1, 23, 2);
    out->Scroll(1, 23, -1);
    out->WholeRegion();
    out->Bell();
    out->LeaveScreen();
    std::string bytes = out->RestoreSequence();
    int ends[2];
    if (pipe(ends) != 0) return "";
    out->Flush(ends[1]);
    close(ends[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    close(ends[0]);
    return bytes;
}

TEST(TerminalBuiltin, EachDescriptionSendsWhatTheSystemEntrySends) {
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null_fd, 0);
    std::string missing;  // entries this machine's database lacks
    for (std::size_t i = 0; i < kBuiltinTerminalCount; ++i) {
        const std::string term = kBuiltinTerminals[i].name;
        SCOPED_TRACE(term);
        const auto builtin = TerminfoSession::Builtin(term);
        ASSERT_NE(builtin, nullptr);
        int error = 0;
        if (setupterm(term.c_str(), null_fd, &error) != OK) {
            missing += " " + term;
            continue;
        }
        del_curterm(cur_term);
        const auto system = TerminfoSession::LoadByLibrary(term);
        for (bool utf8 : {false, true})
            EXPECT_EQ(OutputBytes(*builtin, utf8), OutputBytes(*system, utf8))
                << "utf8 " << utf8 << ": run scripts/terminfo-table.py again";
        // Lines and columns are left out: the library makes up a size for
        // an entry without one.
        EXPECT_EQ(builtin->Number("colors"), system->Number("colors"));
    }
    close(null_fd);
    if (!missing.empty()) GTEST_SKIP() << "no terminfo entry here for" << missing;
}

// The capabilities the host reads from a loaded entry are those the library
// gives for their names.
TEST(TerminalBuiltin, ALoadedEntryGivesWhatTheLibraryGives) {
    const char* const strings[] = {"acsc",  "bel",  "blink", "bold",  "civis", "clear", "cnorm",
                                   "cr",    "csr",  "cub",   "cub1",  "cud1",  "cuf",   "cuf1",
                                   "cup",   "cuu",  "cuu1",  "ech",   "el",    "enacs", "hpa",
                                   "ind",   "rev",  "ri",    "rmacs", "rmcup", "rmir",  "setab",
                                   "setaf", "sgr0", "smacs", "smcup", "smul",  "vpa",   "kcuu1"};
    for (std::size_t i = 0; i < kBuiltinTerminalCount; ++i) {
        const std::string term = kBuiltinTerminals[i].name;
        SCOPED_TRACE(term);
        int error = 0;
        if (setupterm(term.c_str(), -1, &error) != OK) continue;  // none on this machine
        TERMINAL* const library = cur_term;
        const auto system = TerminfoSession::LoadByLibrary(term);
        TERMINAL* const loaded = cur_term;
        for (const char* name : strings) {
            set_curterm(library);
            const char* value = tigetstr(name);
            const std::string want =
                value && value != reinterpret_cast<char*>(-1) ? value : "(none)";
            set_curterm(loaded);
            const char* held = system->String(name);
            EXPECT_EQ(held ? std::string(held) : "(none)", want) << name;
        }
        for (const char* name : {"colors", "cols", "lines"}) {
            set_curterm(library);
            const int want = tigetnum(name);
            set_curterm(loaded);
            EXPECT_EQ(system->Number(name), want < 0 ? -1 : want) << name;
        }
        for (const char* name : {"am", "bce", "xenl", "km"}) {
            set_curterm(library);
            const bool want = tigetflag(name) > 0;
            set_curterm(loaded);
            EXPECT_EQ(system->Flag(name), want) << name;
        }
        del_curterm(library);
        set_curterm(loaded);
    }
}

// The bytes of this machine's compiled entry for `term`, as the library
// finds it in its own directories; none where there is none.
std::optional<std::string> SystemEntry(const std::string& term) {
    for (std::size_t i = 0; i < kDatabaseDirCount; ++i) {
        std::ifstream in(std::string(kDatabaseDirs[i]) + "/" + term[0] + "/" + term,
                         std::ios::binary);
        if (in) return std::string(std::istreambuf_iterator<char>(in), {});
    }
    return std::nullopt;
}

// A compiled entry with a letter of its long name in the other case: another
// file that the library reads as the same description.
std::string Respelt(std::string entry, const std::string& term) {
    const std::size_t at = 12 + term.size() + 2;  // the header, the name, '|', a letter
    entry[at] = static_cast<char>(entry[at] ^ 0x20);
    return entry;
}

// Sets the environment variables for the scope, putting back what was there.
class ScopedEnvironment {
  public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* was = std::getenv(name);
            saved_.push_back({name, was ? std::optional<std::string>(was) : std::nullopt});
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The carried description stands in for the database's entry only where the
// library would load the very file it was made from; any other entry the
// search meets first wins, as the library reads it.
TEST(TerminalBuiltin, StandsInOnlyForTheFileItWasMadeFrom) {
    const std::string term = "xterm-256color";
    const std::optional<std::string> own = SystemEntry(term), other = SystemEntry("vt100");
    if (!own || !other) GTEST_SKIP() << "no xterm-256color and vt100 entries here";
    // Made from this machine's database, the table names its entries.
    const BuiltinTerminal& carried =
        *std::find_if(kBuiltinTerminals, kBuiltinTerminals + kBuiltinTerminalCount,
                      [&](const BuiltinTerminal& t) { return t.name == term; });
    EXPECT_EQ(carried.entry_size, own->size()) << "run scripts/terminfo-table.py again";
    EXPECT_EQ(EntryDigest(reinterpret_cast<const unsigned char*>(own->data()), own->size()),
              carried.entry_digest)
        << "run scripts/terminfo-table.py again";

    testing::TempDir home("home"), chosen("terminfo");
    chosen.Make("x/" + term, *other);
    struct Case {
        const char* what;
        std::optional<std::string> in_home;  // the user's own entry of that name
        bool chosen_database;                // TERMINFO names another database
        bool carried;
        int colours;  // 256 from xterm-256color, none from vt100
    };
    const Case cases[] = {
        {"the system's entry", std::nullopt, false, true, 256},
        {"the user's copy of it", *own, false, true, 256},
        {"the user's own entry", *other, false, false, -1},
        {"the user's entry with its name spelt otherwise", Respelt(*own, term), false, false, 256},
        {"a database of the user's choosing", std::nullopt, true, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(home.path() / ".terminfo");
        if (c.in_home) home.Make(".terminfo/x/" + term, *c.in_home);
        ScopedEnvironment environment(
            {{"HOME", home.path().c_str()},
             {"TERMINFO", c.chosen_database ? chosen.path().c_str() : nullptr},
             {"TERMINFO_DIRS", nullptr},
             {"TERMCAP", nullptr}});
        const auto session = TerminfoSession::Load(term);
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->Carried(), c.carried);
        EXPECT_EQ(session->Number("colors"), c.colours);
    }
}

// Each carried description gives every string it holds by its name, and
// none for a name it lacks (before its first name, between two, after its
// last): a table out of the order of its names would lose some.
TEST(TerminalBuiltin, EachCarriedStringIsFoundByItsName) {
    for (std::size_t i = 0; i < kBuiltinTerminalCount; ++i) {
        const BuiltinTerminal& carried = kBuiltinTerminals[i];
        SCOPED_TRACE(carried.name);
        const auto session = TerminfoSession::Builtin(carried.name);
        ASSERT_NE(session, nullptr);
        for (const BuiltinString& string : carried.strings) {
            if (!string.name) break;
            EXPECT_EQ(session->String(string.name), string.value) << string.name;
        }
        for (const char* lacking : {"", "a", "cuf0", "kcuu1", "zzz"})
            EXPECT_EQ(session->String(lacking), nullptr) << lacking;
    }
}

TEST(TerminalBuiltin, OnlyTheCommonTerminalsAreCarried) {
    EXPECT_NE(TerminfoSession::Builtin("xterm-256color"), nullptr);
    EXPECT_EQ(TerminfoSession::Builtin("xterm-25"), nullptr);
    EXPECT_EQ(TerminfoSession::Builtin(""), nullptr);
}

}  // namespace
}  // namespace tome::platform
