// The section menu and text search end to end: a manuscript with three
// sections bound by tome-bind, shown by the real program in a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"

namespace tome::e2e {
namespace {

constexpr int kSectionLines = 30;

// Sections Alpha, Beta and Gamma of 30 lines each; Beta's line 20 (line 50
// of the manuscript) holds the word "needle".
std::string ManualSource() {
    std::ostringstream out;
    out << "@title Menu test manuscript\n@titlepage The Menu Test\n@colours 0\n@menu 1\n";
    for (const char* section : {"Alpha", "Beta", "Gamma"}) {
        out << "@section " << section << "\n";
        for (int i = 1; i <= kSectionLines; ++i) {
            out << section << " line " << i;
            if (std::string(section) == "Beta" && i == 20) out << " holds the needle here";
            out << "\n";
        }
    }
    return out.str();
}

const std::string& Manual() {
    static const BoundReader manual(ManualSource());
    return manual.path();
}

SessionOptions ManualSession() {
    SessionOptions options;
    options.program = Manual();
    return options;
}

constexpr const char* kHint = "Select with arrow keys, Enter to accept, Esc to cancel, Q to quit";
// The titles are five wide: one column from column 39, rows 13 to 15.
constexpr int kItemColumn = 39, kFirstItemRow = 13;

bool Highlighted(const TerminalSession& session, int item) {
    const Cell cell = session.CellAt(kItemColumn, kFirstItemRow + item - 1);
    return cell.PcFore() == 0 && cell.PcBack() == 3;
}

void ExpectMenu(TerminalSession& session) {
    ASSERT_FALSE(Manual().empty()) << "tome-bind failed";
    ASSERT_TRUE(session.WaitForRow(25, kHint)) << session.ScreenText();
}

// Opens the manual and picks the first section.
void OpenAlpha(TerminalSession& session) {
    ExpectMenu(session);
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForRow(2, "Alpha line 1")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(25, " L:")) << session.ScreenText();
}

TEST(MenuAndSearch, StartUpMenuPicksASection) {
    TerminalSession session(ManualSession());
    ExpectMenu(session);
    EXPECT_NE(session.RowText(2).find("The Menu Test"), std::string::npos);
    EXPECT_EQ(session.CellAt(34, 2).PcFore(), 14);  // title lines in yellow
    EXPECT_EQ(session.CellAt(34, 2).PcBack(), 1);
    EXPECT_EQ(session.CellAt(1, 1).ch, U'░');  // the graded side bar
    for (const char* title : {"Alpha", "Beta", "Gamma"}) {
        const int row = kFirstItemRow + (title[0] == 'A' ? 0 : title[0] == 'B' ? 1 : 2);
        EXPECT_EQ(session.CellAt(kItemColumn, row).ch, static_cast<char32_t>(title[0]));
    }
    EXPECT_TRUE(Highlighted(session, 1));
    EXPECT_FALSE(Highlighted(session, 2));
    EXPECT_FALSE(session.CursorVisible());

    session.SendKey("Down");
    ASSERT_TRUE(session.WaitFor([&] { return Highlighted(session, 2); })) << session.ScreenText();
    EXPECT_FALSE(Highlighted(session, 1));
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForRow(2, "Beta line 1")) << session.ScreenText();
    EXPECT_NE(session.RowText(1).find("§-Beta"), std::string::npos);
    EXPECT_TRUE(session.WaitForRow(25, " L:"));
}

TEST(MenuAndSearch, SearchHitIsShownHighlighted) {
    TerminalSession session(ManualSession());
    OpenAlpha(session);
    session.Send("f");
    ASSERT_TRUE(session.WaitForRow(25, "Text to find:")) << session.ScreenText();
    session.Send("needle\r");
    ASSERT_TRUE(session.WaitForRow(25, "<G>lobal or <L>ocal search? G")) << session.ScreenText();
    session.Send("g");
    // Line 50 stands on row 12.
    ASSERT_TRUE(session.WaitForRow(12, "Beta line 20 holds the needle here"))
        << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(25, " L:")) << session.ScreenText();
    EXPECT_EQ(session.RowText(2), "Beta line 10");
    const int first = static_cast<int>(session.RowText(12).find("needle")) + 1;
    for (int col = first - 1; col <= first + 6; ++col) {
        const bool hit = col >= first && col < first + 6;
        EXPECT_EQ(session.CellAt(col, 12).PcBack(), hit ? 3 : 0) << col;
        EXPECT_EQ(session.CellAt(col, 12).PcFore(), hit ? 0 : 7) << col;
    }
}

// ? from the first screen passes the start and finds the needle from the
// end back; the status row says so until the next key.
TEST(MenuAndSearch, BackwardSearchWrapsRoundTheStart) {
    TerminalSession session(ManualSession());
    OpenAlpha(session);
    session.Send("?");
    ASSERT_TRUE(session.WaitForRow(25, "?")) << session.ScreenText();
    session.Send("needle\r");
    ASSERT_TRUE(session.WaitForRow(12, "Beta line 20 holds the needle here"))
        << session.ScreenText();
    ASSERT_TRUE(session.WaitForText("Passed the start")) << session.ScreenText();
    const int first = static_cast<int>(session.RowText(12).find("needle")) + 1;
    EXPECT_EQ(session.CellAt(first, 12).PcBack(), 3);
    // The next key takes the message away; N then goes forward from the
    // hit, round the end, to the one hit again.
    session.SendKey("Down");
    ASSERT_TRUE(session.WaitForRow(25, " L:")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(11, "Beta line 20 holds the needle here"))
        << session.ScreenText();
    session.Send("N");
    ASSERT_TRUE(session.WaitForRow(12, "Beta line 20 holds the needle here"))
        << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("Passed the end")) << session.ScreenText();
}

// A manual of 2,000 sections: / in the menu and a few letters leave one
// title, and Enter opens it.
TEST(MenuAndSearch, TheMenuFilteredDownToOneTitleOpensIt) {
    std::ostringstream source;
    source << "@title Many sections\n";
    for (int i = 1; i <= 2000; ++i) {
        source << "@section "
               << (i == 1234 ? std::string("The one to find") : "Topic " + std::to_string(i))
               << "\nText of section " << i << "\n";
    }
    const BoundReader manual(source.str());
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    SessionOptions options;
    options.program = manual.path();
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForText("PgUp/PgDn: page 1 of")) << session.ScreenText();
    session.Send("/");
    ASSERT_TRUE(session.WaitForRow(25, "Filter: _")) << session.ScreenText();
    session.Send("ONE t");
    ASSERT_TRUE(session.WaitForRow(25, "Filter: ONE t_")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("The one to find")) << session.ScreenText();
    EXPECT_EQ(session.ScreenText().find("Topic"), std::string::npos) << session.ScreenText();
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForRow(2, "Text of section 1234")) << session.ScreenText();
    EXPECT_NE(session.RowText(1).find("The one to find"), std::string::npos);
}

TEST(MenuAndSearch, FailureStandsForItsPauseAndKeysWait) {
    TerminalSession session(ManualSession());
    OpenAlpha(session);
    session.Send("fabsent\r");
    ASSERT_TRUE(session.WaitForRow(25, "<G>lobal or <L>ocal search?")) << session.ScreenText();
    session.Send("l");
    ASSERT_TRUE(session.WaitForRow(25, "- Local search unsuccessful -")) << session.ScreenText();
    const int col = static_cast<int>(session.RowText(25).find('-')) + 1;
    EXPECT_EQ(session.CellAt(col, 25).PcFore(), 14);
    EXPECT_EQ(session.CellAt(col, 25).PcBack(), 0);
    // A key typed during the pause is kept for the text view. (The pause's
    // length is the search tests' to check, on the headless clock.)
    session.SendKey("Down");
    ASSERT_TRUE(session.WaitForRow(25, " L:", 3000)) << session.ScreenText();
    EXPECT_TRUE(session.WaitForRow(2, "Alpha line 2")) << session.ScreenText();
}

TEST(MenuAndSearch, EscReturnsToTheMenuWhereQEnds) {
    TerminalSession session(ManualSession());
    ExpectMenu(session);
    session.SendKey("End");
    ASSERT_TRUE(session.WaitFor([&] { return Highlighted(session, 3); })) << session.ScreenText();
    session.SendKey("Esc");
    ASSERT_TRUE(session.WaitForRow(2, "Alpha line 1")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(25, " L:")) << session.ScreenText();

    session.SendKey("Esc");
    ExpectMenu(session);
    EXPECT_TRUE(session.WaitFor([&] { return Highlighted(session, 3); })) << session.ScreenText();
    session.Send("q");
    const ExitStatus status = session.WaitForExit();
    ASSERT_TRUE(status.ended);
    EXPECT_EQ(status.code, 0);
    EXPECT_FALSE(session.AltScreen());
    EXPECT_TRUE(session.CursorVisible());
}

}  // namespace
}  // namespace tome::e2e
