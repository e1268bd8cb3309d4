// Cells that hold any character, through the terminal host: the console
// demonstration's Unicode screen in a pseudo-terminal, read back through a
// terminal emulator cell for cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/terminal_session.h"

namespace tome::e2e {
namespace {

SessionOptions UnicodeDemo() {
    SessionOptions options;
    options.program = BuildPath("tests/tome-console-demo");
    options.args = {"--unicode"};
    return options;
}

struct Expected {
    int col, row, count;
    std::string cells;
};

void ExpectCells(const TerminalSession& session, const std::vector<Expected>& expected) {
    for (const Expected& e : expected)
        EXPECT_EQ(session.CellsText(e.col, e.row, e.count), e.cells) << "row " << e.row << "\n"
                                                                     << session.ScreenText();
}

TEST(UnicodeCells, MixedScriptsWideAndCutCharactersReachAUtf8Terminal) {
    TerminalSession session(UnicodeDemo());
    ASSERT_TRUE(session.WaitForRow(8, "")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForText("x\u0302y")) << session.ScreenText();
    session.Settle();
    ExpectCells(session, {
                             {2, 3, 11, "C|a|f|e\u0301| |\u0416|\u0438|\u0437|\u043D|\u044C| |"},
                             {13, 3, 10, "\u65E5|~|\u672C|~|\u8A9E|~| |\U0001F600|~| |"},
                             // Terminals differ on the width of an emoji a variation
                             // selector asks for: its second column is a blank.
                             {23, 3, 3, "\u2764\uFE0F| | |"},
                             {26, 3, 9, "\u03A9|\u03BC|\u03AD|\u03B3|\u03B1| |x\u0302|y| |"},
                             {76, 5, 5, " |a|b|\u65E5|~|"},           // in the last two columns
                             {10, 6, 7, " |+|\u672C|~|\u4E2D|~| |"},  // cut: its first half a blank
                             {78, 7, 3, " |x| |"},  // one that would cross is left out
                             {79, 8, 2, " | |"},
                         });
    const Cell wide = session.CellAt(79, 5);
    EXPECT_EQ(wide.width, 2);
    EXPECT_EQ(wide.PcFore(), 14);
    EXPECT_EQ(wide.PcBack(), 1);

    // Changed in place: the diff finds a character with the same byte, a
    // wide one shown cut in half, narrow ones over a wide one.
    session.Send("x");
    ASSERT_TRUE(session.WaitForRow(10, "changed")) << session.ScreenText();
    session.Settle();
    ExpectCells(session, {
                             {5, 3, 4, "e\u0301| |\u0414|\u0438|"},
                             {10, 6, 7, " |+| |!|\u4E2D|~| |"},
                             {76, 5, 5, " |a|b|c|d|"},
                             {1, 7, 5, "\u4E2D|~|\u6587|~| |"},
                             {13, 3, 4, "\u65E5|~|\u672C|~|"},
                         });
    session.Send("q");
    EXPECT_TRUE(session.WaitForExit().ended);
}

TEST(UnicodeCells, WithoutUtf8EachCharacterShowsAsItsFoldNeverAsBrokenBytes) {
    SessionOptions options = UnicodeDemo();
    options.env["LC_ALL"] = "C";
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForText("Unicode cells")) << session.ScreenText();
    session.Settle();
    // Letters with marks as their letter, letters code page 437 has as
    // their plain form, the rest as the replacement mark's stand-in; a wide
    // one with a blank after it.
    ExpectCells(session, {
                             {2, 3, 7, "C|a|f|e| |#|#|"},
                             {13, 3, 4, "#| |#| |"},
                             {26, 3, 9, "O|#|e|#|a| |x|y| |"},
                             {76, 5, 5, " |a|b|#| |"},
                             {10, 6, 7, " |+|#| |#| | |"},
                         });
    const std::string& bytes = session.Output();
    EXPECT_TRUE(std::none_of(bytes.begin(), bytes.end(),
                             [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; }));
    session.Send("q");
    EXPECT_TRUE(session.WaitForExit().ended);
}

}  // namespace
}  // namespace tome::e2e
