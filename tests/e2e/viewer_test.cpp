// The reader end to end: a manuscript bound by tome-bind, shown by the real
// program in a pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"

namespace tome::e2e {
namespace {

// The manuscript's line count, the base of every percentage in the status bar: the counter shows
// the bottom text line's number and its share of 120, rounded to nearest, so 23 gives 19%, 45
// gives 38% and 39 gives 33%.
constexpr int kLines = 120;

// A small manuscript, bound once: 120 numbered lines without sections, in
// colour scheme 10 (white on blue, bars black on light blue).
std::string ManualSource() {
    std::ostringstream out;
    out << "@title Viewer test manuscript\n@colours 10\n@output both\n";
    // Each manuscript line sits on its own text row, so on a first screen row r shows "Line r-1".
    for (int i = 1; i <= kLines; ++i) out << "Line " << i << "\n";
    return out.str();
}

// The static binds the manuscript once for every test in the process; an empty path is how a
// failed bind shows, and ExpectFirstScreen and the other tests assert on it.
const std::string& TestReader() {
    static const BoundReader reader(ManualSource());
    return reader.path();
}

// With the default 25 rows, row 1 is the title bar, rows 2 to 24 hold 23 text lines and row 25 is
// the status bar.
SessionOptions Reader(std::vector<std::string> args = {}, int rows = 25) {
    SessionOptions options;
    options.program = TestReader();
    options.args = std::move(args);
    options.rows = rows;
    return options;
}

// The counter takes nine cells, the line number right-aligned in four and the percentage in five,
// as in "  23  19%" and " 120 100%".
std::string StatusBar(const std::string& counter) {
    return " L: " + counter + " ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit";
}

// Waits for the first screen: the status bar is drawn with the page.
void ExpectFirstScreen(TerminalSession& session, int rows = 25) {
    // An ASSERT inside this helper returns only from the helper, so the calling test goes on after
    // a failure here.
    ASSERT_FALSE(TestReader().empty()) << "tome-bind failed";
    // The status bar is awaited before row 2, and Settle follows, so the exact row and cell checks
    // in the callers see a finished page.
    ASSERT_TRUE(session.WaitForRow(rows, " L:")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(2, "Line 1")) << session.ScreenText();
    session.Settle();
}

void ExpectTerminalRestored(const TerminalSession& session) {
    EXPECT_FALSE(session.AltScreen());
    EXPECT_TRUE(session.CursorVisible());
    // The modes are compared as text so a mismatch prints something readable.
    EXPECT_EQ(TtyModesText(session.TtyModes()), TtyModesText(session.InitialTtyModes()));
}

TEST(Reader, FirstScreenShowsTheBarsAndThePageInTheManuscriptsColours) {
    TerminalSession session(Reader());
    ExpectFirstScreen(session);
    // The title stands at the left and "<I>nfo" ends in column 79: 22 + 42 + 9 + 6 cells.
    EXPECT_EQ(session.RowText(1),
              "Viewer test manuscript" + std::string(42, ' ') + "         <I>nfo");
    EXPECT_EQ(session.RowText(25), StatusBar("  23  19%"));
    for (int row = 2; row <= 24; ++row)
        EXPECT_EQ(session.RowText(row), "Line " + std::to_string(row - 1)) << row;
    EXPECT_TRUE(session.AltScreen());
    EXPECT_FALSE(session.CursorVisible());

    const Cell bar = session.CellAt(70, 1), text = session.CellAt(1, 2),
               blank = session.CellAt(70, 12);
    // In scheme 10 the bars are PC colour 0 on 9 and the text 15 on 1.
    EXPECT_EQ(bar.PcFore(), 0);
    EXPECT_EQ(bar.PcBack(), 9);
    EXPECT_EQ(text.PcFore(), 15);
    EXPECT_EQ(text.PcBack(), 1);
    EXPECT_EQ(blank.PcBack(), 1);
    EXPECT_EQ(session.CellAt(1, 25).PcBack(), 9);
}

TEST(Reader, PageDownEndAndHome) {
    TerminalSession session(Reader());
    ExpectFirstScreen(session);
    session.SendKey("PgDn");
    ASSERT_TRUE(session.WaitForRow(2, "Line 23")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForRow(25, StatusBar("  45  38%")));
    session.Settle();
    EXPECT_EQ(session.RowText(24), "Line 45");

    session.SendKey("End");
    ASSERT_TRUE(session.WaitForRow(24, "Line 120")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForRow(25, StatusBar(" 120 100%")));
    session.Settle();
    EXPECT_EQ(session.RowText(2), "Line 98");

    session.SendKey("Home");
    ASSERT_TRUE(session.WaitForRow(2, "Line 1")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForRow(25, StatusBar("  23  19%")));
}

// The keys a pager's user reaches for, as the terminal sends them: g and G
// told apart, the control keys as their bytes.
TEST(Reader, PagerKeysMoveByPagesHalfPagesAndToTheEnds) {
    TerminalSession session(Reader());
    ExpectFirstScreen(session);
    struct Step {
        const char* name;
        const char* bytes;
        const char* top;      // row 2
        const char* counter;  // the status bar's line counter
    };
    const Step steps[] = {
        {"G", "G", "Line 98", " 120 100%"},         {"g", "g", "Line 1", "  23  19%"},
        {"Ctrl+F", "\x06", "Line 23", "  45  38%"}, {"Ctrl+B", "\x02", "Line 1", "  23  19%"},
        {"d", "d", "Line 12", "  34  28%"},         {"Ctrl+D", "\x04", "Line 23", "  45  38%"},
        {"u", "u", "Line 12", "  34  28%"},         {"Ctrl+U", "\x15", "Line 1", "  23  19%"},
        {"D", "D", "Line 12", "  34  28%"},         {"U", "U", "Line 1", "  23  19%"},
    };
    for (const Step& step : steps) {
        // SCOPED_TRACE names the step in any failure raised inside the loop.
        SCOPED_TRACE(step.name);
        session.Send(step.bytes);
        ASSERT_TRUE(session.WaitForRow(25, StatusBar(step.counter))) << session.ScreenText();
        session.Settle();
        EXPECT_EQ(session.RowText(2), step.top);
    }
}

TEST(Reader, OneLineDownReachesTheTerminalAsAScroll) {
    TerminalSession session(Reader());
    ExpectFirstScreen(session);
    // Counting bytes from here measures only what the one key produced.
    const std::size_t before = session.BytesReceived();
    session.SendKey("Down");
    ASSERT_TRUE(session.WaitForRow(24, "Line 24")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(25, StatusBar("  24  20%")));
    session.Settle();
    EXPECT_EQ(session.RowText(2), "Line 2");
    // A repaint of the text area would take well over 23 rows of output.
    EXPECT_LT(session.BytesReceived() - before, 200u) << session.Output().substr(before);
}

TEST(Reader, QuitQuestionNoThenEnter) {
    TerminalSession session(Reader());
    ExpectFirstScreen(session);
    session.SendKey("Esc");
    // The question replaces the start of the status bar, while ", PgUp" from the old bar stays
    // after it.
    ASSERT_TRUE(session.WaitForRow(25, "  Quit? (Y/N) Y  , PgUp")) << session.ScreenText();
    EXPECT_TRUE(session.WaitFor([&] { return session.CursorVisible(); }));
    session.Settle();
    // Column 15 holds the default answer Y: two spaces and "Quit? (Y/N) " take 14 cells.
    EXPECT_EQ(session.CursorCol(), 15);
    EXPECT_EQ(session.CursorRow(), 25);

    session.Send("n");
    ASSERT_TRUE(session.WaitForRow(25, StatusBar("  23  19%"))) << session.ScreenText();
    EXPECT_TRUE(session.WaitFor([&] { return !session.CursorVisible(); }));
    EXPECT_EQ(session.RowText(2), "Line 1");

    session.SendKey("Esc");
    ASSERT_TRUE(session.WaitForRow(25, "  Quit? (Y/N) Y  , PgUp")) << session.ScreenText();
    // Enter takes the default Y, so the reader ends with code 0.
    session.SendKey("Enter");
    const ExitStatus status = session.WaitForExit();
    ASSERT_TRUE(status.ended);
    EXPECT_EQ(status.code, 0);
    ExpectTerminalRestored(session);
}

TEST(Reader, BadColourNumberPrintsTheRangeAndEnds) {
    // "19" lies just past 0..18, and the other three are no colour numbers at all; each must give
    // the range message and end with code 0 on the plain program, not on a bound manual.
    for (const char* arg : {"19", "x", "--verbose", "-H"}) {
        SessionOptions options;
        options.program = BuildPath("tome");
        options.args = {arg};
        TerminalSession session(options);
        const ExitStatus status = session.WaitForExit();
        ASSERT_TRUE(status.ended) << arg;
        EXPECT_EQ(status.code, 0) << arg;
        EXPECT_TRUE(session.WaitForText("Valid colours 0..18")) << session.ScreenText();
        // The leading newline checks that the message starts on a line of its own.
        EXPECT_NE(session.Output().find("\nValid colours 0..18"), std::string::npos);
        EXPECT_FALSE(session.AltScreen());
        ExpectTerminalRestored(session);
    }
}

// Help and version on the standard output, the screen never taken; a bound
// manual goes by its own name.
TEST(Reader, HelpAndVersionAreWrittenAndTheReaderEnds) {
    struct Case {
        const char* arg;
        std::vector<std::string> expected;
    };
    // The usage and version lines carry the bound file's own name, not the name of the plain
    // program.
    const std::string name = std::filesystem::path(TestReader()).filename().string();
    // TOME_VERSION is pasted as a string literal, so the build must define it; the "\r\n" endings
    // are the line ends as they reach the terminal, so the usage and version texts must end their
    // lines there.
    const Case cases[] = {
        {"--help",
         {"usage: " + name + " [N] [--section NAME] [--search TEXT] [+LINE]\r\n",
          "the colour scheme, 0 to 18", "H shows the keys", "TOME_LPT1", "TOME_SWAP_DIR",
          "TOME_EMS_KB", "NO_COLOR", "TOME_HYPERLINKS", "TERM", "LANG"}},
        {"-h",
         {"usage: " + name + " [N] [--section NAME] [--search TEXT] [+LINE]\r\n", "--version"}},
        {"--version",
         {name + " (tome " TOME_VERSION ")\r\n", "MIT licence", "GNU C Library", "ncurses",
          "GCC Runtime Library Exception", "/usr/share/doc/tome/copyright"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        TerminalSession session(Reader({c.arg}));
        const ExitStatus status = session.WaitForExit();
        ASSERT_TRUE(status.ended);
        EXPECT_EQ(status.code, 0);
        for (const std::string& text : c.expected)
            EXPECT_NE(session.Output().find(text), std::string::npos) << text << "\n"
                                                                      << session.Output();
        // No escape byte at all shows the screen was never taken and nothing was coloured.
        EXPECT_EQ(session.Output().find("\x1b"), std::string::npos) << session.Output();
        EXPECT_EQ(session.Output().find("Valid colours"), std::string::npos);
        ExpectTerminalRestored(session);
    }
}

// The built-in guide reads the same in colour and in monochrome: its banner
// and the line under each section's heading stay visible.
TEST(Reader, TheGuideKeepsItsLinesUnderNoColor) {
    // The same steps run with and without NO_COLOR, so the lines checked must show without colour.
    for (const bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "NO_COLOR" : "colour");
        SessionOptions options;
        options.program = BuildPath("tome");
        if (mono) options.env["NO_COLOR"] = "1";
        TerminalSession session(options);
        ASSERT_TRUE(session.WaitForText("Q to quit")) << session.ScreenText();
        // Esc moves from the screen that says "Q to quit" to the first page with the banner.
        session.SendKey("Esc");  // the first page, with the banner
        ASSERT_TRUE(session.WaitForText("T  O  M  E")) << session.ScreenText();
        session.Settle();
        EXPECT_NE(session.ScreenText().find("· · · · · · · · · ·"), std::string::npos)
            << session.ScreenText();
        session.Send("m");
        ASSERT_TRUE(session.WaitForText("Q to quit")) << session.ScreenText();
        session.SendKey("Enter");  // the first section
        ASSERT_TRUE(session.WaitForRow(2, "  Welcome to tome")) << session.ScreenText();
        session.Settle();
        std::string line;
        // The rule under the heading spans all 80 columns in box-drawing characters.
        for (int i = 0; i < 80; ++i) line += "─";
        EXPECT_EQ(session.RowText(3), line);
        session.Send("q");
        EXPECT_TRUE(session.WaitForExit().ended);
    }
}

TEST(Reader, ColourNumberOnTheCommandLine) {
    TerminalSession session(Reader({"16"}));
    ExpectFirstScreen(session);
    // Scheme 16 puts the text in PC colour 14 on 5 and the bars on 4.
    EXPECT_EQ(session.CellAt(1, 2).PcFore(), 14);
    EXPECT_EQ(session.CellAt(1, 2).PcBack(), 5);
    EXPECT_EQ(session.CellAt(1, 1).PcBack(), 4);
}

TEST(Reader, AltCChangesTheColours) {
    TerminalSession session(Reader());
    ExpectFirstScreen(session);
    session.SendKey("Alt+C");  // scheme 11: bars black on light grey
    // The bar's background is the sign that the screen was repainted; the text background stays 1
    // under scheme 11.
    ASSERT_TRUE(session.WaitFor([&] { return session.CellAt(70, 1).PcBack() == 7; }))
        << session.ScreenText();
    session.Settle();
    EXPECT_EQ(session.CellAt(1, 25).PcBack(), 7);
    EXPECT_EQ(session.CellAt(1, 2).PcBack(), 1);
    session.SendKey("Alt+C");  // scheme 12: bars black on cyan
    ASSERT_TRUE(session.WaitFor([&] { return session.CellAt(70, 1).PcBack() == 3; }));
    session.Settle();
    EXPECT_EQ(session.RowText(2), "Line 1");
}

TEST(Reader, ResizeRedrawsAtTheNewRowCount) {
    TerminalSession session(Reader());
    ExpectFirstScreen(session);
    session.SendKey("Down");
    ASSERT_TRUE(session.WaitForRow(2, "Line 2"));
    session.Resize(40, 80);
    ASSERT_TRUE(session.WaitForRow(40, StatusBar("  39  33%"))) << session.ScreenText();
    session.Settle();
    EXPECT_EQ(session.RowText(2), "Line 2");
    EXPECT_EQ(session.RowText(39), "Line 39");
    EXPECT_EQ(session.RowText(1).substr(0, 22), "Viewer test manuscript");

    // At 30 rows there are 28 text lines: 2 to 29, 24%.
    session.Resize(30, 80);
    ASSERT_TRUE(session.WaitForRow(30, StatusBar("  29  24%"))) << session.ScreenText();
    session.Settle();
    EXPECT_EQ(session.RowText(29), "Line 29");
}

// A resize while a question, a prompt or the info panel is up: the page is
// drawn at the new size and what was on top stands on it again, still
// answering keys.
TEST(Reader, ResizeDuringTheQuitQuestionAsksItAgainOnTheNewStatusRow) {
    TerminalSession session(Reader());
    ExpectFirstScreen(session);
    session.SendKey("Esc");
    ASSERT_TRUE(session.WaitForRow(25, "  Quit? (Y/N) Y")) << session.ScreenText();
    session.Resize(40, 80);
    ASSERT_TRUE(session.WaitForRow(40, "  Quit? (Y/N) Y")) << session.ScreenText();
    session.Settle();
    EXPECT_EQ(session.RowText(25), "Line 24");
    EXPECT_EQ(session.RowText(39), "Line 38");
    EXPECT_TRUE(session.CursorVisible());
    EXPECT_EQ(session.CursorRow(), 40);
    EXPECT_EQ(session.CursorCol(), 15);  // on the default answer
    session.Send("n");
    ASSERT_TRUE(session.WaitForRow(40, StatusBar("  38  32%"))) << session.ScreenText();
    session.Settle();
    EXPECT_FALSE(session.CursorVisible());
}

TEST(Reader, ResizeDuringTheSearchPromptKeepsTheTextTyped) {
    TerminalSession session(Reader());
    ExpectFirstScreen(session);
    session.Send("F");
    ASSERT_TRUE(session.WaitForRow(25, " Text to find: ")) << session.ScreenText();
    session.Send("Line 3");
    ASSERT_TRUE(session.WaitForRow(25, " Text to find: Line 3")) << session.ScreenText();
    session.Resize(30, 80);
    ASSERT_TRUE(session.WaitForRow(30, " Text to find: Line 3")) << session.ScreenText();
    session.Settle();
    EXPECT_EQ(session.RowText(25), "Line 24");
    EXPECT_EQ(session.RowText(29), "Line 28");
    EXPECT_EQ(session.CursorRow(), 30);
    EXPECT_EQ(session.CursorCol(), 22);  // after the text
    session.Send("5\r");                 // the editing goes on where it was
    ASSERT_TRUE(session.WaitForRow(30, " <G>lobal or <L>ocal search?")) << session.ScreenText();
    session.Send("G");
    ASSERT_TRUE(session.WaitForRow(12, "Line 35")) << session.ScreenText();
}

TEST(Reader, ResizeUnderTheInfoPanelKeepsThePanelAndClosingShowsThePage) {
    TerminalSession session(Reader());
    ExpectFirstScreen(session);
    session.Send("I");
    // The panel's top corner on row 6 is the sign that it is drawn; its rows 6 and 20 are saved to
    // compare after the resize.
    ASSERT_TRUE(session.WaitFor([&] { return session.RowText(6).find("┌") != std::string::npos; }))
        << session.ScreenText();
    session.Settle();
    const std::string panel_top = session.RowText(6), panel_bottom = session.RowText(20);
    session.Resize(40, 80);
    ASSERT_TRUE(session.WaitForRow(40, StatusBar("  38  32%"))) << session.ScreenText();
    session.Settle();
    EXPECT_EQ(session.RowText(6), panel_top);
    EXPECT_EQ(session.RowText(20), panel_bottom);
    // Below the panel the page shows at the new size, from row 21 down.
    EXPECT_EQ(session.RowText(21), "Line 20");
    EXPECT_EQ(session.RowText(39), "Line 38");
    session.Send(" ");  // any key closes the panel
    ASSERT_TRUE(session.WaitForRow(6, "Line 5")) << session.ScreenText();
    session.Settle();
    EXPECT_EQ(session.RowText(20), "Line 19");
    EXPECT_EQ(session.RowText(2), "Line 1");  // the key only closed the panel
}

TEST(Reader, QuitWithQRestoresTheTerminal) {
    TerminalSession session(Reader());
    ExpectFirstScreen(session);
    session.Send("q");
    const ExitStatus status = session.WaitForExit();
    ASSERT_TRUE(status.ended);
    EXPECT_EQ(status.code, 0);
    ExpectTerminalRestored(session);
}

TEST(Reader, SigtermRestoresTheTerminal) {
    TerminalSession session(Reader());
    ExpectFirstScreen(session);
    // The process must end by SIGTERM itself, as the status shows, yet restore the terminal before
    // it goes.
    session.Signal(SIGTERM);
    const ExitStatus status = session.WaitForExit();
    ASSERT_TRUE(status.ended);
    EXPECT_EQ(status.signal, SIGTERM);
    ExpectTerminalRestored(session);
}

TEST(Reader, AReaderWithoutAManuscriptSaysSoAndNeverTakesTheScreen) {
    SessionOptions options;
    // The unbound reader ends with code 1 and writes no escape byte, so it never takes the screen.
    options.program = BuildPath("reader/tome-unbound");
    TerminalSession session(options);
    const ExitStatus status = session.WaitForExit();
    ASSERT_TRUE(status.ended);
    EXPECT_EQ(status.code, 1);
    EXPECT_TRUE(session.WaitForText("carries no manuscript")) << session.ScreenText();
    EXPECT_EQ(session.Output().find('\x1b'), std::string::npos) << session.Output();
}

}  // namespace
}  // namespace tome::e2e
