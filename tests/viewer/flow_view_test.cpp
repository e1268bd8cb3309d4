// The laid-out view of a manual with flowing text: rows of paragraphs at the
// text width, the other lines a row each, and the page's moves over them.
#include "viewer/flow_view.h"

#include <gtest/gtest.h>

#include "viewer_rig.h"

namespace tome::testing {
namespace {

using viewer::Page;
using viewer::RowPlace;

// Laid out at seven columns:
//   1 "Title"                      one row
//   2 "aaa bbb ccc" 3 "ddd eee"    "aaa bbb" "ccc ddd" "eee"
//   4 ""                           one row
//   5 "- one two three"            "- one" "  two" "  three"
//   6 "  four five"                "  four" "  five"
//   7 "end"                        one row
ImageBuilder Manual() {
    return ImageBuilder()
        .Line("Title")
        .Line("aaa bbb ccc")
        .Line("ddd eee")
        .Line("")
        .Line("- one two three")
        .Line("  four five")
        .Line("end")
        .Flow(2, 2)
        .Flow(5, 2, 2);
}

TEST(FlowView, PlacesLinesOnTheRowsOfTheirParagraphs) {
    ViewerRig rig(Manual());
    viewer::FlowView& flow = rig.viewer.flow;
    flow.SetCap(7);
    flow.UseColumns(80);
    ASSERT_TRUE(flow.Flowing());

    // Each line starts on a row; a row belongs to the line of its first
    // character.
    const struct {
        viewer::LineNumber line;
        RowPlace place;
        viewer::LineNumber row_begins_with;
    } lines[] = {{1, {1, 0}, 1}, {2, {2, 0}, 2}, {3, {2, 1}, 2}, {4, {4, 0}, 4},
                 {5, {5, 0}, 5}, {6, {5, 3}, 6}, {7, {7, 0}, 7}};
    for (const auto& c : lines) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(flow.PlaceOf(c.line), c.place);
        EXPECT_EQ(flow.LineAt(c.place), c.row_begins_with);
    }
    EXPECT_EQ(flow.LineAt({2, 2}), 3u);
    EXPECT_EQ(flow.LineAt({5, 2}), 5u);
    EXPECT_EQ(*flow.RowText({5, 4}), "  five");
    EXPECT_EQ(flow.RowText({4, 0}), nullptr);

    // Row by row down to the end and back, across the paragraphs' edges.
    const std::vector<RowPlace> rows = {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {4, 0}, {5, 0},
                                        {5, 1}, {5, 2}, {5, 3}, {5, 4}, {7, 0}};
    RowPlace place = flow.PlaceOf(1);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_TRUE(flow.Next(place));
        EXPECT_EQ(place, rows[i]) << i;
    }
    EXPECT_EQ(place, flow.Last());
    EXPECT_FALSE(flow.Next(place));
    for (std::size_t i = rows.size() - 1; i-- > 0;) {
        ASSERT_TRUE(flow.Prev(place));
        EXPECT_EQ(place, rows[i]) << i;
    }
    EXPECT_FALSE(flow.Prev(place));

    // A new width lays out anew; 0 takes the whole width beside the margin.
    EXPECT_FALSE(flow.UseColumns(80));
    flow.SetCap(0);
    EXPECT_TRUE(flow.UseColumns(80));
    EXPECT_EQ(flow.TextWidth(), 80);
    EXPECT_EQ(*flow.RowText({2, 0}), "aaa bbb ccc ddd eee");
    EXPECT_EQ(flow.PlaceOf(3), (RowPlace{2, 0}));
}

// Each line's unit (its paragraph's first line, or itself) in any order of
// asking: stepping on, stepping back, and jumping, across paragraphs that
// touch, runs of lines between them, and both ends of the manual.
TEST(FlowView, FindsTheUnitOfEveryLineHoweverItIsAsked) {
    ImageBuilder manual;
    for (int n = 1; n <= 10; ++n) manual.Line("line " + std::to_string(n));
    manual.Flow(1, 2).Flow(3, 1).Flow(7, 2).Flow(10, 1);
    const viewer::LineNumber unit[] = {0, 1, 1, 3, 4, 5, 6, 7, 7, 9, 10};
    ViewerRig rig(manual);
    viewer::FlowView& flow = rig.viewer.flow;
    flow.UseColumns(80);
    std::vector<viewer::LineNumber> asked;
    for (viewer::LineNumber n = 1; n <= 10; ++n) asked.push_back(n);
    for (viewer::LineNumber n = 10; n >= 1; --n) asked.push_back(n);
    for (viewer::LineNumber n = 1; n <= 5; ++n) asked.insert(asked.end(), {n, 11 - n});
    for (viewer::LineNumber n : asked) EXPECT_EQ(flow.PlaceOf(n).line, unit[n]) << "line " << n;
}

// The rows the text area shows from the top after a move, on a screen of
// six rows (four of text, a page step of three).
TEST(FlowView, MovesGoRowByRowAcrossParagraphs) {
    const struct {
        const char* name;
        viewer::LineNumber top;
        void (Page::*move)();
        std::vector<std::string> shown;
        viewer::LineNumber top_line;
    } cases[] = {
        {"Down into a paragraph", 1, &Page::LineDown, {"aaa bbb", "ccc ddd", "eee", ""}, 2},
        {"Down within it", 2, &Page::LineDown, {"ccc ddd", "eee", "", "- one"}, 2},
        {"Up out of a paragraph's first row", 4, &Page::LineUp, {"eee", "", "- one", "  two"}, 3},
        {"PgDn", 2, &Page::PageDown, {"", "- one", "  two", "  three"}, 4},
        {"PgUp", 7, &Page::PageUp, {"  three", "  four", "  five", "end"}, 5},
        {"PgUp stops at the start", 3, &Page::PageUp, {"Title", "aaa bbb", "ccc ddd", "eee"}, 1},
        {"End", 1, &Page::GoToEnd, {"  three", "  four", "  five", "end"}, 5},
        {"Half a page on", 1, &Page::HalfPageDown, {"ccc ddd", "eee", "", "- one"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerRig rig(Manual(), 6);
        rig.viewer.flow.SetCap(7);
        ASSERT_TRUE(rig.Start());
        rig.view().SetTop(c.top);
        rig.viewer.page.DrawPage();
        (rig.viewer.page.*c.move)();
        for (int row = 2; row <= 5; ++row)
            EXPECT_EQ(rig.Row(row), Shown(c.shown[static_cast<std::size_t>(row - 2)]))
                << "row " << row;
        EXPECT_EQ(rig.view().topLine, c.top_line);
    }
}

// A landing on a line inside a paragraph (+N, a search hit, a section) puts
// the row where the line starts on the row asked for.
TEST(FlowView, ALineLandsOnTheRowWhereItStarts) {
    ViewerRig rig(Manual(), 6);
    rig.viewer.flow.SetCap(7);
    ASSERT_TRUE(rig.Start());
    rig.viewer.page.ShowLineOnRow(6, 1);
    rig.viewer.page.DrawPage();
    EXPECT_EQ(rig.Row(2), Shown("  three"));
    EXPECT_EQ(rig.Row(3), Shown("  four"));
    EXPECT_EQ(rig.viewer.page.ScreenRowOf(6), 3);
    EXPECT_EQ(rig.viewer.page.ScreenRowOf(2), 0);
    EXPECT_EQ(rig.view().topLine, 5u);
    // The counter's line: the one the bottom row begins with.
    EXPECT_EQ(rig.view().BottomLine(), 7u);
}

// More paragraphs than the view keeps laid out: walked down and back up,
// each row still reads as its own paragraph's, where a paragraph laid out
// later has taken the place of one laid out before.
TEST(FlowView, ParagraphsLaidOutAgainReadAsTheirOwn) {
    constexpr int kParagraphs = 1100;
    ImageBuilder manual;
    for (int n = 1; n <= kParagraphs; ++n) manual.Line("p" + std::to_string(n) + " aaaaa");
    for (int n = 1; n <= kParagraphs; ++n) manual.Flow(n, 1);
    ViewerRig rig(manual);
    viewer::FlowView& flow = rig.viewer.flow;
    flow.SetCap(6);
    flow.UseColumns(80);
    std::vector<viewer::LineNumber> asked;
    for (viewer::LineNumber n = 1; n <= kParagraphs; ++n) asked.push_back(n);
    for (viewer::LineNumber n = kParagraphs; n >= 1; n -= 7) asked.push_back(n);
    for (const viewer::LineNumber n : asked) {
        ASSERT_EQ(flow.PlaceOf(n), (RowPlace{n, 0}));
        ASSERT_EQ(flow.Rows(n), 2) << n;
        EXPECT_EQ(*flow.RowText({n, 0}), "p" + std::to_string(n)) << n;
        EXPECT_EQ(*flow.RowText({n, 1}), "aaaaa") << n;
        EXPECT_EQ(flow.CharsOn({n, 1}).front().place,
                  static_cast<int>(std::to_string(n).size()) + 3)
            << n;
    }
}

}  // namespace
}  // namespace tome::testing
