// The terminal host's screen updates end to end. The host sends only what
// changed (scrolls as the terminal's own, cells whose look differs, erased
// ends of rows) and keeps what it knows of the terminal's state (pen, scroll
// region, cursor) between updates; after any run of such updates the
// terminal must show exactly what a full repaint shows, on every kind of
// terminal, and be given back whole.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"

namespace tome::e2e {
namespace {

bool SameColour(const Colour& a, const Colour& b) {
    return a.is_default == b.is_default && a.index == b.index && a.red == b.red &&
           a.green == b.green && a.blue == b.blue;
}

// A blank without underline or reverse shows nothing but its background.
bool ShowsAlike(const Cell& a, const Cell& b) {
    if (a.ch != b.ch || !SameColour(a.back, b.back) || a.underline != b.underline ||
        a.reverse != b.reverse)
        return false;
    if (a.ch == U' ' && !a.underline && !a.reverse) return true;
    return SameColour(a.fore, b.fore) && a.bold == b.bold && a.blink == b.blink;
}

std::string Describe(const Cell& cell) {
    auto colour = [](const Colour& c) {
        return c.is_default ? std::string("default") : std::to_string(c.index);
    };
    return "U+" + std::to_string(static_cast<unsigned>(cell.ch)) + " " + colour(cell.fore) +
           " on " + colour(cell.back) + (cell.bold ? " bold" : "") + (cell.blink ? " blink" : "") +
           (cell.underline ? " underline" : "") + (cell.reverse ? " reverse" : "");
}

std::vector<Cell> AllCells(const TerminalSession& session) {
    std::vector<Cell> cells;
    for (int row = 1; row <= session.Rows(); ++row)
        for (int col = 1; col <= session.Cols(); ++col) cells.push_back(session.CellAt(col, row));
    return cells;
}

// The program repaints the terminal whole on SIGWINCH (as after a resize);
// the terminal must show what it showed before. (Where the terminal cannot
// hide the cursor, the hidden cursor is left wherever drawing ends.)
void ExpectRepaintChangesNothing(TerminalSession& session, const std::string& step,
                                 bool hides_cursor) {
    session.Settle();
    const std::vector<Cell> before = AllCells(session);
    const std::string screen_before = session.ScreenText();
    const bool cursor_visible = session.CursorVisible();
    const int cursor_col = session.CursorCol(), cursor_row = session.CursorRow();
    const std::size_t bytes = session.BytesReceived();
    session.Signal(SIGWINCH);
    ASSERT_TRUE(session.WaitFor([&] { return session.BytesReceived() > bytes; })) << step;
    session.Settle();
    const std::vector<Cell> after = AllCells(session);
    int differences = 0;
    for (std::size_t i = 0; i < after.size() && differences < 5; ++i) {
        if (ShowsAlike(before[i], after[i])) continue;
        ++differences;
        ADD_FAILURE() << step << ": column " << i % session.Cols() + 1 << ", row "
                      << i / session.Cols() + 1 << " was " << Describe(before[i])
                      << " before the repaint, " << Describe(after[i]) << " after it\n"
                      << screen_before;
    }
    EXPECT_EQ(session.CursorVisible(), cursor_visible) << step;
    if (cursor_visible && hides_cursor) {
        EXPECT_EQ(session.CursorCol(), cursor_col) << step;
        EXPECT_EQ(session.CursorRow(), cursor_row) << step;
    }
}

// The last scroll region the program set is the whole terminal (or none
// was ever set), as xterm's "CSI top ; bottom r" writes it.
void ExpectScrollRegionWhole(const TerminalSession& session) {
    const std::string& out = session.Output();
    std::string last;
    for (std::size_t at = out.find("\x1b["); at != std::string::npos;
         at = out.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < out.size() &&
               (std::isdigit(static_cast<unsigned char>(out[end])) || out[end] == ';'))
            ++end;
        if (end < out.size() && out[end] == 'r') last = out.substr(at, end + 1 - at);
    }
    if (!last.empty()) {
        EXPECT_EQ(last, "\x1b[1;" + std::to_string(session.Rows()) + "r");
    }
}

struct TerminalKind {
    const char* name;
    std::string term;
    std::map<std::string, std::string> env;
    int rows = 25, cols = 80;
    bool hides_cursor = true;
};

void PrintTo(const TerminalKind& kind, std::ostream* out) {
    *out << kind.name;
}

const TerminalKind kKinds[] = {
    {"xterm256", "xterm-256color", {}},
    {"LinuxConsole", "linux", {}},
    // No background colour erase, no erase-characters; tmux's description
    // differs from screen's in nothing the host uses.
    {"Screen", "screen-256color", {}},
    {"Monochrome", "xterm-256color", {{"NO_COLOR", "1"}}},
    {"NoUtf8", "xterm-256color", {{"LC_ALL", "C"}}},
    {"NoUtf8Screen", "screen", {{"LC_ALL", "C"}}},  // the line-drawing set through shift-out
    {"Vt100", "vt100", {}, 25, 80, false},          // no colours, padding in its capabilities
    {"Wide", "xterm-256color", {}, 30, 100},        // columns and rows beside the screen
};

class ScreenUpdates : public ::testing::TestWithParam<TerminalKind> {
  protected:
    SessionOptions Options(const std::string& program, std::vector<std::string> args = {}) {
        SessionOptions options;
        options.program = program;
        options.args = std::move(args);
        options.term = GetParam().term;
        options.env = GetParam().env;
        options.rows = GetParam().rows;
        options.cols = GetParam().cols;
        return options;
    }

    void ExpectRepaintChangesNothing(TerminalSession& session, const std::string& step) {
        e2e::ExpectRepaintChangesNothing(session, step, GetParam().hides_cursor);
    }

    void Keys(TerminalSession& session, const std::vector<std::string>& keys) {
        for (const std::string& key : keys) {
            session.SendKey(key);
            session.Settle(60);
        }
    }
};

// Beside the screen's 80 columns the terminal stays in its own colours.
void ExpectNothingBesideTheScreen(const TerminalSession& session) {
    for (int row = 1; row <= session.Rows(); ++row)
        for (int col = 81; col <= session.Cols(); ++col) {
            const Cell cell = session.CellAt(col, row);
            ASSERT_TRUE(cell.ch == U' ' && cell.back.is_default)
                << "column " << col << ", row " << row << ": " << Describe(cell);
        }
}

// The built-in guide: colours, highlights, a banner, the section menu and
// scrolling text.
TEST_P(ScreenUpdates, TheGuideShowsWhatARepaintShows) {
    TerminalSession session(Options(BuildPath("tome")));
    ASSERT_TRUE(session.WaitFor([&] { return session.BytesReceived() > 0; }));
    ExpectRepaintChangesNothing(session, "first screen");
    Keys(session, {"PgDn", "PgDn", "Down", "Down", "Down", "Up", "Down", "Down"});
    ExpectRepaintChangesNothing(session, "paging and scrolling down");
    Keys(session, {"PgDn", "Up", "Up", "Up", "Down", "PgUp", "Up", "End", "Up", "Down"});
    ExpectRepaintChangesNothing(session, "scrolling up and down");
    Keys(session, {"Esc"});
    ExpectRepaintChangesNothing(session, "section menu");
    Keys(session, {"Down", "Down", "Enter", "Down", "Down"});
    ExpectRepaintChangesNothing(session, "a section chosen");
    Keys(session, {"Home", "Down"});
    ExpectNothingBesideTheScreen(session);
    session.Send("q");
    EXPECT_TRUE(session.WaitForExit().ended);
    ExpectScrollRegionWhole(session);
}

// The console demonstration: every colour pair and glyph, blinking instead
// of bright backgrounds, a window with a shadow, and the list of keys
// scrolling in a window of rows.
TEST_P(ScreenUpdates, TheConsoleDemonstrationShowsWhatARepaintShows) {
    TerminalSession session(Options(BuildPath("tests/tome-console-demo")));
    ASSERT_TRUE(session.WaitForText("Code page 437")) << session.ScreenText();
    ExpectRepaintChangesNothing(session, "first screen");
    session.Send("b");
    ExpectRepaintChangesNothing(session, "blinking");
    session.Send("w");
    ExpectRepaintChangesNothing(session, "a window");
    session.Send("x");
    session.Settle();
    session.Send("b");
    ExpectRepaintChangesNothing(session, "the window closed, bright backgrounds");
    session.Send("k");
    ASSERT_TRUE(session.WaitForRow(2, "last: none")) << session.ScreenText();
    for (int i = 0; i < 30; ++i) session.Send(i % 3 ? "x" : "\x1b[A");
    ASSERT_TRUE(session.WaitForRow(2, "last: #30")) << session.ScreenText();
    ExpectRepaintChangesNothing(session, "the list of keys scrolled");
    ExpectNothingBesideTheScreen(session);
    session.Signal(SIGTERM);
    EXPECT_EQ(session.WaitForExit().signal, SIGTERM);
    EXPECT_FALSE(session.AltScreen());
    ExpectScrollRegionWhole(session);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ScreenUpdates, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain manuscript of lines of many lengths, bound once.
struct PlainReader {
    static constexpr int kLines = 300;

    static std::string Line(int n) {
        static const std::string kWords =
            "a manual that carries itself shows its text a line at a time and a page at a time ";
        std::string line = "Line " + std::to_string(n) + ":";
        const std::size_t length = 12 + static_cast<std::size_t>(n * 37 % 60);
        for (std::size_t i = 0; line.size() < length; ++i) line += kWords[(n + i) % kWords.size()];
        while (line.back() == ' ') line.pop_back();
        return line;
    }

    static std::string Source() {
        std::string source = "@title Plain lines\n";
        for (int i = 1; i <= kLines; ++i) source += Line(i) + "\n";
        return source;
    }
};

const std::string& PlainReaderPath() {
    static const BoundReader reader(PlainReader::Source());
    return reader.path();
}

// The text view moved by a line costs the new line's text and a few bytes
// of control: the move to it, a line feed to scroll the text area (its
// scroll region stays set), one change of colours, and the changed digits
// of the line counter. Drawing the rows beside the scroll first or last, as
// the colours in use make cheaper, alternates the order between keys.
TEST(ScreenUpdateCost, ALineMoveCostsTheNewLineAndAFewBytesOfControl) {
    ASSERT_FALSE(PlainReaderPath().empty()) << "tome-bind failed";
    SessionOptions options;
    options.program = PlainReaderPath();
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForRow(24, PlainReader::Line(23))) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(25, " L:"));
    session.SendKey("Down");  // the first sets the scroll region
    ASSERT_TRUE(session.WaitForRow(24, PlainReader::Line(24))) << session.ScreenText();
    session.Settle();
    constexpr int kMoves = 20;
    std::size_t control = 0;
    for (int i = 1; i <= kMoves; ++i) {
        const std::size_t before = session.BytesReceived();
        session.SendKey("Down");
        const std::string line = PlainReader::Line(24 + i);
        ASSERT_TRUE(session.WaitForRow(24, line)) << session.ScreenText();
        const std::string counter = std::to_string(24 + i);
        ASSERT_TRUE(
            session.WaitForRow(25, " L: " + std::string(4 - counter.size(), ' ') + counter));
        session.Settle(60);
        const std::size_t bytes = session.BytesReceived() - before;
        const std::size_t shown = line.size();
        EXPECT_LE(bytes, shown + 24) << session.Output().substr(before);
        control += bytes - std::min(bytes, shown);
    }
    EXPECT_LE(control / kMoves, 20u) << "bytes of control per move, on average";
    EXPECT_EQ(session.RowText(2), PlainReader::Line(22));
}

// A page costs its text and a few bytes a row: the row's start, the erase of
// what is left of the longer line before it.
TEST(ScreenUpdateCost, APageCostsItsTextAndAFewBytesARow) {
    ASSERT_FALSE(PlainReaderPath().empty()) << "tome-bind failed";
    SessionOptions options;
    options.program = PlainReaderPath();
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForRow(24, PlainReader::Line(23))) << session.ScreenText();
    session.Settle();
    const std::size_t before = session.BytesReceived();
    session.SendKey("PgDn");
    ASSERT_TRUE(session.WaitForRow(24, PlainReader::Line(45))) << session.ScreenText();
    session.Settle();
    std::size_t text = 0;
    for (int n = 23; n <= 45; ++n) text += PlainReader::Line(n).size();
    EXPECT_LE(session.BytesReceived() - before, text + 23 * 4) << session.Output().substr(before);
}

}  // namespace
}  // namespace tome::e2e
