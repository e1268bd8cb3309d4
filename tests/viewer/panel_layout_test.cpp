// The info and keys panels on screens of other widths: where the box
// stands, the keys' lines as rows, and the pages of a panel too tall.
#include "viewer/panel_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tome::viewer {
namespace {

TEST(PanelLayout, TheStandardBoxCentredOrTheWholeWidth) {
    const struct {
        int width;
        PanelSpan span;
    } cases[] = {
        {80, {8, 72, 10, 70}}, {200, {68, 132, 70, 130}}, {133, {34, 98, 36, 96}},
        {40, {1, 40, 3, 38}},  {79, {1, 79, 3, 77}},
    };
    for (const auto& c : cases) {
        const PanelSpan span = PanelSpanFor(c.width);
        EXPECT_EQ(span.left, c.span.left) << c.width;
        EXPECT_EQ(span.right, c.span.right) << c.width;
        EXPECT_EQ(span.textLeft, c.span.textLeft) << c.width;
        EXPECT_EQ(span.textRight, c.span.textRight) << c.width;
    }
}

// What keys do shares their row where both fit, else goes under them,
// indented, in words.
TEST(PanelLayout, KeysRowsAtAWidth) {
    const std::vector<std::string_view> lines = {
        "Q                                 quit",
        "PgDn, Ctrl+F / PgUp, B, Ctrl+B    a screen on / back",
    };
    EXPECT_EQ(KeysPanelRows(lines, 60),
              (std::vector<std::string>{"Q  quit",
                                        "PgDn, Ctrl+F / PgUp, B, Ctrl+B  a screen on / back"}));
    EXPECT_EQ(KeysPanelRows(lines, 36),
              (std::vector<std::string>{"Q  quit", "PgDn, Ctrl+F / PgUp, B, Ctrl+B",
                                        "  a screen on / back"}));
    EXPECT_EQ(KeysPanelRows(lines, 16),
              (std::vector<std::string>{"Q  quit", "PgDn, Ctrl+F /", "PgUp, B, Ctrl+B",
                                        "  a screen on /", "  back"}));
}

TEST(PanelLayout, WrappedLinesKeepWordsAndBlankLines) {
    EXPECT_EQ(WrapPanelLines({"A line of the info panel", "", "Short"}, 12, false),
              (std::vector<std::string>{"A line of", "the info", "panel", "", "Short"}));
}

// Rows beyond a page's room go on later pages, each but the last ending in
// the line that says more follows.
TEST(PanelLayout, PagesOfATallPanel) {
    std::vector<std::string> rows;
    for (int i = 1; i <= 7; ++i) rows.push_back("row " + std::to_string(i));
    const std::string more(kMorePanelRows);
    const struct {
        int room, page;
        std::vector<std::string> shown;
        int pages;
    } cases[] = {
        {7, 0, rows, 1},
        {10, 0, rows, 1},
        {4, 0, {"row 1", "row 2", "row 3", more}, 3},
        {4, 1, {"row 4", "row 5", "row 6", more}, 3},
        {4, 2, {"row 7"}, 3},
        {4, 9, {"row 7"}, 3},
    };
    for (const auto& c : cases) {
        int pages = 0;
        EXPECT_EQ(PanelPage(rows, c.room, c.page, pages), c.shown) << c.room << " " << c.page;
        EXPECT_EQ(pages, c.pages) << c.room << " " << c.page;
    }
}

}  // namespace
}  // namespace tome::viewer
