// The terminal host end to end: the console demonstration in a pseudo-
// terminal, read back through a terminal emulator.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "harness/terminal_session.h"
#include "text/cp437.h"

namespace tome::e2e {
namespace {

// Where the demonstration draws its colour pairs (a row per background, two
// cells per foreground) and its 8 rows of 32 glyphs.
constexpr int kGridCol = 2, kGridRow = 3;
// The glyph grid starts at column 38, row 3, and GlyphCell adds code % 32 and code / 32 to it; for
// example, code 178 lands at column 38 + 18 = 56, row 3 + 5 = 8.
constexpr int kGlyphCol = 38, kGlyphRow = 3;

// Each test starts the console demonstration binary with its own arguments, such as "--keys" for
// the key-reading screen or "--throw" for the exception case, and may change the terminal type,
// environment or size first.
SessionOptions Demo(std::vector<std::string> args = {}) {
    SessionOptions options;
    options.program = BuildPath("tests/tome-console-demo");
    options.args = std::move(args);
    return options;
}

// The demonstration screen, drawn whole (the status row comes last).
void ExpectScreenShown(TerminalSession& session, int rows = 25) {
    ASSERT_TRUE(session.WaitForText("Code page 437")) << session.ScreenText();
    // The heading can appear before the rest of the screen, so the wait goes on until the status
    // row is on the last row; that row is drawn last, so cells read after this are final. A
    // resized session must pass its row count, because the status row follows the terminal's
    // height.
    ASSERT_TRUE(session.WaitForRow(rows, "Q quit")) << session.ScreenText();
}

// Maps a code from 0 to 255 to its grid cell, 32 per row; for example, code 219 is at column 38 +
// 27 = 65, row 3 + 6 = 9.
Cell GlyphCell(const TerminalSession& session, int code) {
    return session.CellAt(kGlyphCol + code % 32, kGlyphRow + code / 32);
}

// The low four bits pick the column, two cells per foreground, and the high four bits pick the
// row; for example, 0x1E is at column 2 + 14 × 2 = 30, row 3 + 1 = 4.
Cell PairCell(const TerminalSession& session, int attr) {
    return session.CellAt(kGridCol + (attr & 15) * 2, kGridRow + (attr >> 4));
}

// The tty modes are compared as text, so a failure prints both settings rather than two opaque
// structures.
void ExpectTerminalRestored(const TerminalSession& session) {
    EXPECT_FALSE(session.AltScreen());
    EXPECT_TRUE(session.CursorVisible());
    EXPECT_EQ(TtyModesText(session.TtyModes()), TtyModesText(session.InitialTtyModes()));
}

TEST(TerminalHost, EveryCodePage437GlyphReachesTheTerminal) {
    TerminalSession session(Demo());
    ExpectScreenShown(session);
    EXPECT_TRUE(session.AltScreen());
    EXPECT_FALSE(session.CursorVisible());
    const std::pair<int, char32_t> samples[] = {
        {176, U'░'}, {177, U'▒'}, {178, U'▓'}, {219, U'█'}, {196, U'─'}, {179, U'│'},
        {218, U'┌'}, {174, U'«'}, {175, U'»'}, {21, U'§'},  {24, U'↑'},  {25, U'↓'},
    };
    // These well-known shade, box and arrow glyphs fail with a readable code first; the loop below
    // then checks every code from 1 to 255 against the same table the program is built with.
    for (auto [code, glyph] : samples) EXPECT_EQ(GlyphCell(session, code).ch, glyph) << code;
    for (int code = 1; code < 256; ++code)
        EXPECT_EQ(GlyphCell(session, code).ch, text::Cp437ToUnicode(code)) << code;
}

TEST(TerminalHost, AllSixteenBySixteenColourPairsWithBrightBackgrounds) {
    TerminalSession session(Demo());
    ExpectScreenShown(session);
    // Every attribute must show its low nibble as the foreground and its high nibble as the
    // background; for example, 0xC0 has a background of 12. So bright backgrounds come from real
    // colours, with neither blink nor bold standing in.
    for (int attr = 0; attr < 256; ++attr) {
        const Cell cell = PairCell(session, attr);
        EXPECT_EQ(cell.PcFore(), attr & 15) << attr;
        EXPECT_EQ(cell.PcBack(), attr >> 4) << attr;
        EXPECT_FALSE(cell.blink) << attr;
        EXPECT_FALSE(cell.bold) << attr;
    }
    // Light red is the palette's bright red.
    const Cell cell = PairCell(session, 0xC0);
    // The emulator's palette index is 9 here, while PcBack reports 12 for the same cell (as
    // checked after blink mode is turned off), so PcBack translates the palette order into the PC
    // order.
    EXPECT_EQ(cell.back.index, 9);
    EXPECT_GT(cell.back.red, cell.back.green);
}

// With bit 7 as blinking, the same cells show their text blinking on the
// dark background.
TEST(TerminalHost, BlinkModeTurnsTheTopBitIntoBlinking) {
    TerminalSession session(Demo());
    ExpectScreenShown(session);
    // "b" toggles blink mode, and the repaint comes later, so the test waits on one top-bit cell
    // before reading the others.
    session.Send("b");
    ASSERT_TRUE(session.WaitFor([&] { return PairCell(session, 0xFE).blink; }));
    // With the top bit set, the background keeps only its low three bits while the foreground
    // keeps all four: 0xC0 gives background 4, 0x8F gives 0 and 0xFE gives 7. 0x4F has bit 7
    // clear, so it must not blink.
    for (int attr : {0x8F, 0xC0, 0xFE}) {
        const Cell cell = PairCell(session, attr);
        EXPECT_TRUE(cell.blink) << attr;
        EXPECT_EQ(cell.PcBack(), (attr >> 4) & 7) << attr;
        EXPECT_EQ(cell.PcFore(), attr & 15) << attr;
    }
    EXPECT_FALSE(PairCell(session, 0x4F).blink);
    // A second "b" turns blink mode off again, and 0xC0 returns to its bright background 12.
    session.Send("b");
    ASSERT_TRUE(session.WaitFor([&] { return !PairCell(session, 0xFE).blink; }));
    EXPECT_EQ(PairCell(session, 0xC0).PcBack(), 12);
}

TEST(TerminalHost, EightColourTerminalShowsBrightForegroundsAsBold) {
    SessionOptions options = Demo();
    options.term = "linux";
    TerminalSession session(options);
    ExpectScreenShown(session);
    // On an eight-colour terminal, foreground 14 of 0x1E arrives as palette index 3 plus bold, and
    // PcFore folds the bold back into 14. A bright background such as 9 in 0x9E cannot be shown,
    // so it falls to 1.
    const Cell yellow_on_blue = PairCell(session, 0x1E);
    EXPECT_EQ(yellow_on_blue.fore.index, 3);
    EXPECT_TRUE(yellow_on_blue.bold);
    EXPECT_EQ(yellow_on_blue.PcFore(), 14);
    EXPECT_EQ(yellow_on_blue.PcBack(), 1);
    EXPECT_EQ(PairCell(session, 0x9E).PcBack(), 1);  // light blue, as near as it gets
    EXPECT_EQ(PairCell(session, 0x04).PcFore(), 4);
    EXPECT_EQ(GlyphCell(session, 178).ch, U'▓');
    // Colours are set directly, not through a limited number of pairs:
    // text in the colour of its background keeps its colours too.
    const Cell blue_on_blue = PairCell(session, 0x11);
    // In 0x11 the foreground and background are both 1; this pair and 0x71 check that equal or low
    // colours are written as asked, not merged into a shared pair.
    EXPECT_EQ(blue_on_blue.PcFore(), 1);
    EXPECT_EQ(blue_on_blue.PcBack(), 1);
    EXPECT_EQ(PairCell(session, 0x71).PcFore(), 1);
}

// A terminal type the system has no entry for still shows the screen: a
// name that begins with xterm gets xterm's sixteen colours, any other the
// eight of a plain ANSI terminal with bright as bold. (The names are made up
// so that no installed entry answers for them.)
TEST(TerminalHost, AnUnknownTerminalTypeTakesTheClosestCarriedDescription) {
    // yellow_index is the palette index expected for the foreground of 0x1E, and yellow_bold says
    // whether bold stands in for brightness.
    struct Case {
        const char* term;
        int yellow_index;
        bool yellow_bold;
    };
    for (const Case& c : {Case{"xterm-unlisted", 11, false}, Case{"unlisted-emulator", 3, true}}) {
        SCOPED_TRACE(c.term);
        SessionOptions options = Demo();
        options.term = c.term;
        TerminalSession session(options);
        ExpectScreenShown(session);
        const Cell yellow_on_blue = PairCell(session, 0x1E);
        EXPECT_EQ(yellow_on_blue.fore.index, c.yellow_index);
        EXPECT_EQ(yellow_on_blue.bold, c.yellow_bold);
        EXPECT_EQ(yellow_on_blue.PcBack(), 1);
        EXPECT_EQ(GlyphCell(session, 178).ch, U'▓');
        // Each fallback case also has to quit cleanly with code 0 and leave the terminal as it
        // found it.
        session.Send("q");
        EXPECT_EQ(session.WaitForExit().code, 0);
        ExpectTerminalRestored(session);
    }
}

// With NO_COLOR set, colours give way to styles, and both colours must stay at the terminal's
// defaults. By the table below, 0x0F is bold, 0x01 is underlined, 0x09 is both, 0x70 is reverse,
// 0x87 blinks and 0x00 leaves its cell blank.
TEST(TerminalHost, NoColourGivesTheMonochromeRendering) {
    SessionOptions options = Demo();
    options.env["NO_COLOR"] = "1";
    TerminalSession session(options);
    ExpectScreenShown(session);
    struct Expected {
        int attr;
        bool bold, underline, reverse, blink, visible;
    };
    const Expected cases[] = {
        {0x07, false, false, false, false, true}, {0x0F, true, false, false, false, true},
        {0x01, false, true, false, false, true},  {0x09, true, true, false, false, true},
        {0x70, false, false, true, false, true},  {0x00, false, false, false, false, false},
        {0x87, false, false, false, true, true},
    };
    for (const Expected& e : cases) {
        const Cell cell = PairCell(session, e.attr);
        EXPECT_EQ(cell.bold, e.bold) << e.attr;
        EXPECT_EQ(cell.underline, e.underline) << e.attr;
        EXPECT_EQ(cell.reverse, e.reverse) << e.attr;
        EXPECT_EQ(cell.blink, e.blink) << e.attr;
        // An invisible pair is checked as a space in the cell, since the test has no colour to
        // compare.
        EXPECT_EQ(cell.ch != U' ', e.visible) << e.attr;
        EXPECT_TRUE(cell.fore.is_default && cell.back.is_default) << e.attr;
    }
}

TEST(TerminalHost, WithoutUtf8LinesComeFromTheLineDrawingSetAndTheRestIsAscii) {
    SessionOptions options = Demo();
    // The C locale takes away UTF-8: box and shade glyphs must still read back as Unicode through
    // the line drawing set, while the others fall to ASCII. For example, 130 becomes 'e', 21
    // becomes 'S', 174 becomes '<', and the double line of 205 becomes a single one.
    options.env["LC_ALL"] = "C";
    TerminalSession session(options);
    ExpectScreenShown(session);
    const std::pair<int, char32_t> samples[] = {
        {196, U'─'}, {179, U'│'}, {218, U'┌'}, {205, U'─'}, {177, U'▒'},
        {130, U'e'}, {21, U'S'},  {174, U'<'}, {65, U'A'},
    };
    for (auto [code, glyph] : samples) EXPECT_EQ(GlyphCell(session, code).ch, glyph) << code;
}

TEST(TerminalHost, ALocaleThatCannotBeLoadedStillSaysUtf8ByItsName) {
    SessionOptions options = Demo();
    // The locale cannot be loaded, but its name ends in UTF-8, and the test expects é, §, « and ▒
    // to arrive anyway.
    options.env["LC_ALL"] = "xx_NOWHERE.UTF-8";
    TerminalSession session(options);
    ExpectScreenShown(session);
    const std::pair<int, char32_t> samples[] = {{130, U'é'}, {21, U'§'}, {174, U'«'}, {177, U'▒'}};
    for (auto [code, glyph] : samples) EXPECT_EQ(GlyphCell(session, code).ch, glyph) << code;
}

// Sends each key and waits for the demonstration to show what it read.
void ExpectKeyCodes(TerminalSession& session,
                    const std::vector<std::pair<std::string, std::string>>& keys, bool raw) {
    // Row 2 reads "last: none" until the first key arrives. Each expected text carries a running
    // count, so a key that repeats an earlier code, such as the second Esc, still has to produce a
    // new line.
    ASSERT_TRUE(session.WaitForRow(2, "last: none")) << session.ScreenText();
    int count = 0;
    for (const auto& [key, code] : keys) {
        // In raw mode the bytes go out unchanged; otherwise SendKey turns the key's name into
        // bytes for the session's terminal.
        raw ? session.Send(key) : session.SendKey(key);
        const std::string expected = "last: #" + std::to_string(++count) + " key " + code;
        ASSERT_TRUE(session.WaitFor([&] { return session.RowText(2) == expected; }))
            << key << " should give " << code << ", row 2: " << session.RowText(2);
    }
}

TEST(TerminalHost, EveryKeyOfTheTableArrivesAsItsCode) {
    TerminalSession session(Demo({"--keys"}));
    // Plain keys give one code, and the others give 0 followed by a second code. The final Esc
    // comes after many escape sequences and must still be read alone.
    ExpectKeyCodes(session,
                   {
                       {"a", "97"},
                       {"Enter", "13"},
                       {"Esc", "27"},
                       {"Backspace", "8"},
                       {"Tab", "9"},
                       {"Ctrl+S", "19"},
                       {"Ctrl+Q", "17"},
                       {"Up", "0 72"},
                       {"Down", "0 80"},
                       {"Left", "0 75"},
                       {"Right", "0 77"},
                       {"Home", "0 71"},
                       {"End", "0 79"},
                       {"PgUp", "0 73"},
                       {"PgDn", "0 81"},
                       {"Ins", "0 82"},
                       {"Del", "0 83"},
                       {"F1", "0 59"},
                       {"F2", "0 60"},
                       {"F3", "0 61"},
                       {"F4", "0 62"},
                       {"F5", "0 63"},
                       {"F6", "0 64"},
                       {"F7", "0 65"},
                       {"F8", "0 66"},
                       {"F9", "0 67"},
                       {"F10", "0 68"},
                       {"F11", "0 133"},
                       {"F12", "0 134"},
                       {"Shift+F1", "0 84"},
                       {"Shift+F3", "0 86"},
                       {"Shift+F10", "0 93"},
                       {"Ctrl+F1", "0 94"},
                       {"Ctrl+F10", "0 103"},
                       {"Alt+F1", "0 104"},
                       {"Alt+F10", "0 113"},
                       {"Shift+F11", "0 135"},
                       {"Shift+F12", "0 136"},
                       {"Ctrl+F11", "0 137"},
                       {"Ctrl+F12", "0 138"},
                       {"Alt+F11", "0 139"},
                       {"Alt+F12", "0 140"},
                       {"Shift+Tab", "0 15"},
                       {"Ctrl+Left", "0 115"},
                       {"Ctrl+Right", "0 116"},
                       {"Ctrl+End", "0 117"},
                       {"Ctrl+PgDn", "0 118"},
                       {"Ctrl+Home", "0 119"},
                       {"Ctrl+PgUp", "0 132"},
                       {"Ctrl+Up", "0 141"},
                       {"Ctrl+Down", "0 145"},
                       {"Alt+Q", "0 16"},
                       {"Alt+A", "0 30"},
                       {"Alt+C", "0 46"},
                       {"Alt+M", "0 50"},
                       {"Alt+Z", "0 44"},
                       {"Alt+1", "0 120"},
                       {"Alt+0", "0 129"},
                       {"Esc", "27"},
                   },
                   false);
}

TEST(TerminalHost, LinuxConsoleKeysUtf8TextAndDroppedReports) {
    SessionOptions options = Demo({"--keys"});
    options.term = "linux";
    TerminalSession session(options);
    // These are bytes as the Linux console sends them. UTF-8 é must give 130, its code page code.
    // After a mouse report, or after an unknown key, focus-in and focus-out report, only the
    // trailing "x" (120) or "y" (121) may be read.
    ExpectKeyCodes(session,
                   {
                       {"\x1b[[A", "0 59"},
                       {"\x1b[[E", "0 63"},
                       {"\x1b[1~", "0 71"},
                       {"\x1b[4~", "0 79"},
                       {"\x1b[25~", "0 84"},
                       {"\x1b[28~", "0 86"},
                       {"\x1b\t", "0 15"},
                       {"\x1b[A", "0 72"},
                       {"\x1b[6~", "0 81"},
                       {"\xc3\xa9", "130"},
                       {"\x1b[<0;3;4Mx", "120"},  // a mouse report is dropped whole
                       {"\x1b[99~\x1b[I\x1b[Oy", "121"},
                   },
                   true);
}

// The list of keys scrolls up by a line for each key once it is full: the
// terminal gets a scroll and the new line, not a repaint.
TEST(TerminalHost, DeletingALineReachesTheTerminalAsAScroll) {
    TerminalSession session(Demo({"--keys"}));
    ASSERT_TRUE(session.WaitForRow(2, "last: none"));
    // 30 keys fill the list; row 24 holds the newest, and rows 3 to 24 hold 22 entries.
    for (int i = 1; i <= 30; ++i) session.Send("x");
    ASSERT_TRUE(session.WaitForRow(2, "last: #30 key 120")) << session.ScreenText();
    // The test settles before counting, so the output of the first 30 keys is not included in the
    // measurement.
    session.Settle();
    const std::size_t before = session.BytesReceived();
    session.Send("y");
    ASSERT_TRUE(session.WaitForRow(2, "last: #31 key 121"));
    session.Settle();
    // A repaint of 22 rows would take well over 120 bytes, so staying below that means a scroll
    // plus one new line. After 31 keys, row 3 holds #31 - 22 + 1 = #10.
    EXPECT_LT(session.BytesReceived() - before, 120u);
    EXPECT_EQ(session.RowText(24), "#31 key 121");
    EXPECT_EQ(session.RowText(23), "#30 key 120");
    EXPECT_EQ(session.RowText(3), "#10 key 120");
}

TEST(TerminalHost, QuittingGivesTheTerminalBackAndThenPrintsHeldOutput) {
    TerminalSession session(Demo());
    ExpectScreenShown(session);
    // While the demonstration runs, its tty modes must differ from the starting ones; otherwise
    // the restore check after it proves nothing.
    EXPECT_NE(TtyModesText(session.TtyModes()), TtyModesText(session.InitialTtyModes()));
    session.Send("q");
    const ExitStatus status = session.WaitForExit();
    ASSERT_TRUE(status.ended);
    EXPECT_EQ(status.code, 0);
    ExpectTerminalRestored(session);
    // The closing message appears only after the program quits and the terminal is restored, so it
    // is read on the main screen.
    EXPECT_TRUE(session.WaitForText("The console demonstration has ended."));
}

TEST(TerminalHost, AProgramThatOnlyPrintsNeverTakesTheScreen) {
    TerminalSession session(Demo({"--no-such-option"}));
    const ExitStatus status = session.WaitForExit();
    EXPECT_EQ(status.code, 2);
    EXPECT_TRUE(session.WaitForText("usage: tome-console-demo"));
    // A usage error must exit with code 2 without writing a single escape byte, that is, without
    // setting up the terminal at all.
    EXPECT_EQ(session.Output().find('\x1b'), std::string::npos) << session.Output();
}

struct Ending {
    const char* what;
    int signal;
    // When keys is not null, the keys are sent through the terminal, and the program is still
    // expected to end by the signal in the signal field.
    const char* keys;  // sent instead of the signal
};

class TerminalHostEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(TerminalHostEnding, SignalsEndTheProgramWithTheTerminalRestored) {
    const Ending& ending = GetParam();
    TerminalSession session(Demo());
    ExpectScreenShown(session);
    if (ending.keys) {
        session.Send(ending.keys);
    } else {
        session.Signal(ending.signal);
    }
    const ExitStatus status = session.WaitForExit();
    ASSERT_TRUE(status.ended);
    // The exit status must show the same signal as the cause of death, not a normal exit code.
    EXPECT_EQ(status.signal, ending.signal);
    ExpectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalHostEnding,
                         ::testing::Values(Ending{"SIGTERM", SIGTERM, nullptr},
                                           Ending{"SIGHUP", SIGHUP, nullptr},
                                           Ending{"Ctrl+C", SIGINT, "\x03"},
                                           Ending{"Ctrl+Backslash", SIGQUIT, "\x1c"},
                                           Ending{"SIGABRT", SIGABRT, nullptr}),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             // Test names may not contain '+', so "Ctrl+C" becomes "CtrlC".
                             std::erase(name, '+');
                             return name;
                         });

// A fault: the crash handler puts the terminal back, then the fault takes
// its course (under the address sanitizer, its report and exit code).
TEST(TerminalHost, ACrashRestoresTheTerminal) {
    TerminalSession session(Demo());
    ExpectScreenShown(session);
    session.Signal(SIGSEGV);
    const ExitStatus status = session.WaitForExit();
    ASSERT_TRUE(status.ended);
    // Either the process dies by SIGSEGV, or a handler that reports the fault exits with a nonzero
    // code instead.
    EXPECT_TRUE(status.signal == SIGSEGV || status.code != 0);
    ExpectTerminalRestored(session);
}

TEST(TerminalHost, AnUncaughtExceptionRunsTheExitChainAndRestoresTheTerminal) {
    TerminalSession session(Demo({"--throw"}));
    ExpectScreenShown(session);
    session.Send("x");
    const ExitStatus status = session.WaitForExit();
    ASSERT_TRUE(status.ended);
    // The exception must end in SIGABRT, with the terminal restored first; the thrown message
    // appears afterwards on the main screen.
    EXPECT_EQ(status.signal, SIGABRT);
    ExpectTerminalRestored(session);
    EXPECT_TRUE(session.WaitForText("the demonstration throws, as asked")) << session.ScreenText();
}

TEST(TerminalHost, ATooSmallTerminalShowsTheSizeNeededAndKeysStillWork) {
    SessionOptions options = Demo();
    options.rows = 20;
    options.cols = 70;
    // At 70 × 20 the terminal is below the 80 × 24 minimum. Growing it shows the screen, and
    // shrinking it again brings the size message back, while "q" still quits with code 0.
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForText("needs a terminal of at least 80 × 24"))
        << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("(this one is 70 × 20)."));
    session.Resize(25, 80);
    ExpectScreenShown(session);
    session.Resize(10, 60);
    ASSERT_TRUE(session.WaitForText("(this one is 60 × 10).")) << session.ScreenText();
    session.Send("q");
    const ExitStatus status = session.WaitForExit();
    EXPECT_EQ(status.code, 0);
    ExpectTerminalRestored(session);
}

TEST(TerminalHost, AResizeGivesTheScreenTheTerminalsRows) {
    TerminalSession session(Demo());
    ExpectScreenShown(session);
    session.Resize(30, 80);
    // The status row follows each new height, 30 and then 24, while the glyph grid stays in rows 3
    // to 10, so code 219 is still in place.
    ExpectScreenShown(session, 30);
    session.Resize(24, 80);
    ExpectScreenShown(session, 24);
    EXPECT_EQ(GlyphCell(session, 219).ch, U'█');
}

// Ctrl+Z gives the terminal back while the program is stopped. (Here the
// program's process group has no shell to stop it for, so it goes on at
// once; it must take the terminal again and repaint.)
TEST(TerminalHost, CtrlZGivesTheTerminalBackAndTakesItAgain) {
    TerminalSession session(Demo());
    ExpectScreenShown(session);
    const std::size_t before = session.BytesReceived();
    session.Send("\x1a");
    // More than 1000 new bytes means the terminal was given back and then painted again in full.
    // Only after that are the screen and the alternate screen checked.
    ASSERT_TRUE(session.WaitFor([&] { return session.BytesReceived() > before + 1000; }));
    ExpectScreenShown(session);
    EXPECT_TRUE(session.AltScreen());
    session.Send("q");
    EXPECT_EQ(session.WaitForExit().code, 0);
    ExpectTerminalRestored(session);
}

}  // namespace
}  // namespace tome::e2e
