// The screen as wide as the terminal for a manual whose text flows: the
// bars, the section menu and the panels at widths from 40 columns up, the
// size needed below that; the standard form stays 80 columns.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"

namespace tome::e2e {
namespace {

constexpr int kTopics = 24;
// Two long titles that tome-bind cuts to its 40 characters alike.
const std::string kLongTitle = "Configuration of the program in the home";

// A Markdown manual of 26 sections, its title in the menu's banner.
std::string FlowingSource() {
    std::ostringstream out;
    out << "# Flowing Manual\n\nA manual whose paragraphs flow to the width of the screen.\n\n";
    out << "## " << kLongTitle << " folder, part one\n\nThe first part of a long title.\n\n";
    out << "## " << kLongTitle << " folder, part two\n\nThe second part.\n\n";
    for (int i = 1; i <= kTopics; ++i)
        out << "## Topic " << (i < 10 ? "0" : "") << i << "\n\nText of topic " << i << ".\n\n";
    return out.str();
}

const std::string& FlowingReader() {
    static const BoundReader reader(FlowingSource(), "manual.md");
    return reader.path();
}

SessionOptions Sized(const std::string& program, int cols, int rows = 25) {
    SessionOptions options;
    options.program = program;
    options.cols = cols;
    options.rows = rows;
    return options;
}

// Where a text stands on the screen: its row and column, or 0 and 0.
struct Place {
    int row = 0, col = 0;
};
Place Find(const TerminalSession& session, const std::string& text) {
    for (int row = 1; row <= session.Rows(); ++row) {
        const std::string shown = session.RowText(row);
        if (const std::size_t at = shown.find(text); at != std::string::npos) {
            // Columns count characters: the row is UTF-8.
            int col = 1;
            for (std::size_t i = 0; i < at; ++i)
                col += (static_cast<unsigned char>(shown[i]) & 0xC0) != 0x80;
            return {row, col};
        }
    }
    return {};
}

// Both bars run from the first column to the last, their hints ending in it.
void ExpectBarsAcross(TerminalSession& session) {
    const int last = session.Cols(), bottom = session.Rows();
    ASSERT_TRUE(session.WaitForRow(bottom, " L:")) << session.ScreenText();
    const std::string title = session.RowText(1), status = session.RowText(bottom);
    EXPECT_TRUE(title.ends_with(" <I>nfo, <M>enu")) << title;
    EXPECT_EQ(Find(session, "<M>enu").col + 6, last) << session.ScreenText();
    EXPECT_TRUE(status.ends_with(" <Q>uit")) << status;
    EXPECT_EQ(Find(session, "<Q>uit").col + 6, last) << session.ScreenText();
    for (int row : {1, bottom}) {
        EXPECT_EQ(session.CellAt(last, row).PcBack(), session.CellAt(1, row).PcBack()) << row;
        EXPECT_NE(session.CellAt(last, row).PcBack(), session.CellAt(1, 2).PcBack()) << row;
    }
}

struct WidthCase {
    int cols;
    bool long_titles_whole;
    bool one_column;
};

class FlowingScreenTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(FlowingScreenTest, TheMenuAndTheBarsTakeTheWidth) {
    const WidthCase c = GetParam();
    ASSERT_FALSE(FlowingReader().empty()) << "tome-bind failed";
    TerminalSession session(Sized(FlowingReader(), c.cols));
    // The menu's frame runs across the whole screen; its last row is drawn last.
    ASSERT_TRUE(session.WaitFor([&] { return session.CellAt(c.cols, 25).ch == U'┘'; }))
        << session.ScreenText();
    EXPECT_EQ(session.CellAt(1, 25).ch, U'└') << session.ScreenText();
    const Place one = Find(session, "Topic 01"), two = Find(session, "Topic 02");
    EXPECT_EQ(two.row, one.row + 1);
    EXPECT_EQ(two.col, one.col);
    // The last topic shows beside the first, or on a page after it.
    const Place last = Find(session, "Topic 24");
    if (c.one_column) {
        EXPECT_EQ(last.row, 0) << session.ScreenText();
        EXPECT_NE(session.ScreenText().find("page 1 of 2"), std::string::npos)
            << session.ScreenText();
    } else {
        EXPECT_GT(last.col, one.col) << session.ScreenText();
    }
    if (c.long_titles_whole) {
        const Place first = Find(session, kLongTitle + " ");
        EXPECT_NE(first.row, 0) << session.ScreenText();
        EXPECT_NE(session.RowText(first.row + 1).find(kLongTitle), std::string::npos)
            << session.ScreenText();
    } else {
        // Cut on whole characters with an ellipsis, the two that cut alike
        // told apart by their numbers.
        EXPECT_EQ(Find(session, kLongTitle).row, 0) << session.ScreenText();
        const Place first = Find(session, "… 1"), second = Find(session, "… 2");
        EXPECT_NE(first.row, 0) << session.ScreenText();
        EXPECT_EQ(second.row, first.row + 1) << session.ScreenText();
    }

    // The filter works the same at every width.
    session.Send("/topic 2");
    ASSERT_TRUE(session.WaitForText("Filter: topic 2_")) << session.ScreenText();
    EXPECT_EQ(Find(session, "Topic 01").row, 0) << session.ScreenText();
    EXPECT_NE(Find(session, "Topic 24").row, 0) << session.ScreenText();
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForText("Text of topic 20.")) << session.ScreenText();
    ExpectBarsAcross(session);
    EXPECT_NE(session.RowText(1).find("Topic 20"), std::string::npos) << session.ScreenText();
    session.Send("q");
    EXPECT_TRUE(session.WaitForExit().ended);
}

INSTANTIATE_TEST_SUITE_P(Widths, FlowingScreenTest,
                         ::testing::Values(WidthCase{40, false, true}, WidthCase{80, false, false},
                                           WidthCase{132, true, false}, WidthCase{200, true, false},
                                           WidthCase{300, true, false}),
                         [](const auto& info) { return std::to_string(info.param.cols); });

TEST(FlowingScreen, BelowFortyColumnsTheSizeNeededIsShown) {
    ASSERT_FALSE(FlowingReader().empty()) << "tome-bind failed";
    TerminalSession session(Sized(FlowingReader(), 39));
    ASSERT_TRUE(session.WaitForText("needs a terminal of at least 40")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("(this one is 39 × 25).")) << session.ScreenText();
    session.Resize(25, 40);
    ASSERT_TRUE(session.WaitForText("Topic 01")) << session.ScreenText();
    session.SendKey("Esc");
    ExpectBarsAcross(session);
}

// At 40 columns the panels take the width (their frame one column in), the
// info lines centred, what keys do under keys too wide to share their row.
TEST(FlowingScreen, PanelsFitFortyColumns) {
    ASSERT_FALSE(FlowingReader().empty()) << "tome-bind failed";
    TerminalSession session(Sized(FlowingReader(), 40));
    ASSERT_TRUE(session.WaitFor([&] { return session.CellAt(40, 25).ch == U'┘'; }))
        << session.ScreenText();
    session.SendKey("Esc");
    ExpectBarsAcross(session);
    auto box_open = [&] {
        return session.CellAt(2, 2).ch == U'┌' && session.CellAt(39, 2).ch == U'┐';
    };

    session.Send("i");
    const std::string info = "Imported from Markdown by tome-bind";
    ASSERT_TRUE(session.WaitForText(info)) << session.ScreenText();
    EXPECT_TRUE(box_open()) << session.ScreenText();
    const Place line = Find(session, info);
    EXPECT_EQ(line.col, 3 + (36 - static_cast<int>(info.size())) / 2) << session.ScreenText();
    session.Send("x");
    ASSERT_TRUE(session.WaitFor([&] { return !box_open(); })) << session.ScreenText();

    session.Send("h");
    ASSERT_TRUE(session.WaitForText("Q  quit")) << session.ScreenText();
    EXPECT_TRUE(box_open()) << session.ScreenText();
    const Place keys = Find(session, "PgDn, Ctrl+F / PgUp, B, Ctrl+B");
    ASSERT_NE(keys.row, 0) << session.ScreenText();
    EXPECT_EQ(keys.col, 3);
    EXPECT_EQ(Find(session, "  a screen on / back").row, keys.row + 1) << session.ScreenText();
    EXPECT_NE(Find(session, "I  about this manual").row, 0) << session.ScreenText();
    session.Send(" ");
    ASSERT_TRUE(session.WaitFor([&] { return !box_open(); })) << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("A manual whose")) << session.ScreenText();
}

// The standard form keeps its 80-column page on a wider terminal.
TEST(FlowingScreen, TheStandardFormStaysEightyColumns) {
    const BoundReader manual("@title Standard\nA line of the standard form.\n");
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    TerminalSession session(Sized(manual.path(), 132));
    ASSERT_TRUE(session.WaitForRow(25, " L:")) << session.ScreenText();
    EXPECT_TRUE(session.RowText(25).ends_with(" <Q>uit")) << session.ScreenText();
    EXPECT_EQ(static_cast<int>(session.RowText(1).size()), 79) << session.ScreenText();
    EXPECT_EQ(session.CellAt(81, 25).PcBack(), -1) << "nothing beyond column 80";
}

}  // namespace
}  // namespace tome::e2e
