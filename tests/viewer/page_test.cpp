// Page display and navigation: the arithmetic of every movement, the rows
// they leave on the screen, and the section ranges.
#include <gtest/gtest.h>

#include "viewer_rig.h"

namespace tome::testing {
namespace {

using viewer::Page;

struct MoveCase {
    const char* name;
    int rows, lines, top;
    void (Page::*move)();
    int expected_top;
};

class MoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveTest, MovesTheTopLine) {
    const MoveCase& c = GetParam();
    ViewerRig rig(ImageBuilder().Lines(c.lines), c.rows);
    ASSERT_TRUE(rig.Start());
    // Setting the top and drawing the whole page first makes the screen match the starting top, so
    // the row check below covers even a one-line move, which scrolls and draws a single row.
    rig.view().SetTop(c.top);
    rig.viewer.page.DrawPage();
    (rig.viewer.page.*c.move)();

    const viewer::ViewState& v = rig.view();
    EXPECT_EQ(v.topLine, c.expected_top);
    // topIndex is the zero-based twin of topLine, so the two must always differ by one.
    EXPECT_EQ(v.topIndex, c.expected_top - 1);
    // The text area shows the lines from the top line on, blank past the end.
    for (int row = 2; row <= c.rows - 1; ++row) {
        const int line = c.expected_top + row - 2;
        EXPECT_EQ(rig.Row(row), Shown(line <= c.lines ? "Line " + std::to_string(line) : ""))
            << "row " << row;
    }
}

// On 25 rows the text area holds 23 lines. PgDn and PgUp step by rows - 3, keeping one line of
// overlap: 77 goes to 99 and 30 goes to 8. PgDn does not move once the last line is shown, as from
// 78. End puts the last line on the last row, at lines - (rows - 2) + 1: that is 78 on 25 rows and
// 60 on 43. When every line fits, nothing moves.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, MoveTest,
    ::testing::Values(MoveCase{"PgDnToBlankRows", 25, 100, 77, &Page::PageDown, 99},
                      MoveCase{"PgDnWithLastLineShown", 25, 100, 78, &Page::PageDown, 78},
                      MoveCase{"PgDnOnFortyThreeRows", 43, 200, 1, &Page::PageDown, 41},
                      MoveCase{"PgDnOnFiftyRows", 50, 200, 1, &Page::PageDown, 48},
                      MoveCase{"PgUpNearStart", 25, 100, 10, &Page::PageUp, 1},
                      MoveCase{"PgUpAtPageStep", 25, 100, 23, &Page::PageUp, 1},
                      MoveCase{"PgUpFurther", 25, 100, 30, &Page::PageUp, 8},
                      MoveCase{"PgUpOnFiftyRows", 50, 200, 100, &Page::PageUp, 53},
                      MoveCase{"PgUpAtStart", 25, 100, 1, &Page::PageUp, 1},
                      MoveCase{"End", 25, 100, 1, &Page::GoToEnd, 78},
                      MoveCase{"EndOnFortyThreeRows", 43, 100, 1, &Page::GoToEnd, 60},
                      MoveCase{"EndFromPastTheLastPage", 25, 100, 99, &Page::GoToEnd, 78},
                      MoveCase{"DownAtEnd", 25, 100, 78, &Page::LineDown, 78},
                      MoveCase{"Down", 25, 100, 77, &Page::LineDown, 78},
                      MoveCase{"Up", 25, 100, 40, &Page::LineUp, 39},
                      MoveCase{"UpAtStart", 25, 100, 1, &Page::LineUp, 1},
                      MoveCase{"Home", 25, 100, 50, &Page::GoToStart, 1},
                      MoveCase{"SmallDown", 25, 10, 1, &Page::LineDown, 1},
                      MoveCase{"SmallPgDn", 25, 10, 1, &Page::PageDown, 1},
                      MoveCase{"SmallEnd", 25, 10, 1, &Page::GoToEnd, 1},
                      MoveCase{"ExactFitEnd", 25, 23, 1, &Page::GoToEnd, 1},
                      MoveCase{"OneOverEnd", 25, 24, 1, &Page::GoToEnd, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// LineDown scrolls rows 2 to 24 up by one and draws only the new bottom row. LineUp scrolls them
// down instead.
TEST(PageTest, OneLineMovesScrollTheTextAreaAndDrawOneRow) {
    ViewerRig rig(ImageBuilder().Lines(100));
    ASSERT_TRUE(rig.Start());
    // This drains the scrolls of start-up, so only those of each move are counted.
    rig.host.display.TakeScrolls();
    rig.view().hOffset = 0;

    rig.viewer.page.LineDown();
    std::vector<platform::ScrollEvent> scrolls = rig.host.display.TakeScrolls();
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].top, 2);
    EXPECT_EQ(scrolls[0].bottom, 24);
    EXPECT_EQ(scrolls[0].lines, 1);
    EXPECT_EQ(rig.Row(2), Shown("Line 2"));
    EXPECT_EQ(rig.Row(24), Shown("Line 24"));

    rig.viewer.page.LineUp();
    scrolls = rig.host.display.TakeScrolls();
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].lines, -1);
    EXPECT_EQ(rig.Row(2), Shown("Line 1"));
    EXPECT_EQ(rig.Row(24), Shown("Line 23"));

    // The bars are untouched and the console's window is whole again.
    EXPECT_EQ(rig.Row(1).substr(0, 15), "Test manuscript");
    // The console window is narrowed to the text area for the scroll and must cover rows 1 to 25
    // again afterwards.
    EXPECT_EQ(rig.host.display.Window().y1, 1);
    EXPECT_EQ(rig.host.display.Window().y2, 25);
}

TEST(PageTest, RowsScrolledInTakeTheTextAttribute) {
    ViewerRig rig(ImageBuilder().Lines(100).Scheme(12));
    ASSERT_TRUE(rig.Start());
    rig.viewer.page.LineDown();
    // Every column of the row the scroll brings in, row 24, takes scheme 12's text attribute.
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(rig.host.display.AttrAt(col, 24), 0x1F) << col;
}

TEST(PageTest, HomeRedrawsThePageEvenAtTheStart) {
    ViewerRig rig(ImageBuilder().Lines(100));
    ASSERT_TRUE(rig.Start());
    rig.video.PutText(1, 5, 0x07, "scribble");
    rig.viewer.page.GoToStart();
    EXPECT_EQ(rig.Row(5), Shown("Line 4"));
}

struct ShiftCase {
    const char* name;
    int start;
    void (Page::*move)();
    int times;
    int expected;
};

class ShiftTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftTest, MovesTheHorizontalOffset) {
    const ShiftCase& c = GetParam();
    ViewerRig rig(ImageBuilder().Lines(5));
    ASSERT_TRUE(rig.Start());
    rig.view().hOffset = static_cast<std::uint8_t>(c.start);
    for (int i = 0; i < c.times; ++i) (rig.viewer.page.*c.move)();
    EXPECT_EQ(rig.view().hOffset, c.expected);
}

// Tabs step by 8 and move only while the offset is at most 185. So 185 goes to 193, and from 0
// twenty-four tabs reach 192, after which the tab stops. An offset of 186 stays put. ShiftLeftTab
// takes 20 to 12, and from 5 it clamps to 0.
INSTANTIATE_TEST_SUITE_P(
    Limits, ShiftTest,
    ::testing::Values(ShiftCase{"RightStopsAt186", 0, &Page::ShiftRight, 300, 186},
                      ShiftCase{"TabFrom185", 185, &Page::ShiftRightTab, 1, 193},
                      ShiftCase{"TabStopsAbove185", 186, &Page::ShiftRightTab, 3, 186},
                      ShiftCase{"TabsFromZero", 0, &Page::ShiftRightTab, 40, 192},
                      ShiftCase{"ShiftTabFrom5", 5, &Page::ShiftLeftTab, 1, 0},
                      ShiftCase{"ShiftTabFrom20", 20, &Page::ShiftLeftTab, 1, 12},
                      ShiftCase{"LeftStopsAtZero", 2, &Page::ShiftLeft, 5, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct RangeCase {
    int top;
    int first, last;
};

TEST(PageTest, SectionRanges) {
    // Sections start at 5, 115 and 183; the manuscript has 250 lines.
    ViewerRig rig(ImageBuilder()
                      .Lines(4)
                      .Section("One")
                      .Lines(110)
                      .Section("Two")
                      .Lines(68)
                      .Section("Three")
                      .Lines(68));
    // 4 + 110 + 68 + 68 = 250 lines.
    ASSERT_EQ(rig.image.lineCount(), 250);
    // Each case gives a top line and the section range expected there. A section ends on the line
    // before the next one starts, so the second runs from 115 to 182. A top of 3, ahead of the
    // first section, gets the first section's range.
    const RangeCase cases[] = {{3, 5, 114},     {5, 5, 114},     {114, 5, 114},   {115, 115, 182},
                               {182, 115, 182}, {183, 183, 250}, {200, 183, 250}, {250, 183, 250}};
    for (const RangeCase& c : cases) {
        rig.view().SetTop(c.top);
        EXPECT_EQ(rig.viewer.page.SectionFirstLine(), c.first) << "top " << c.top;
        EXPECT_EQ(rig.viewer.page.SectionLastLine(), c.last) << "top " << c.top;
    }
}

// With no sections, the range is the whole manuscript. With one section, lines in front of it get
// its range, which runs from its start to the last line.
TEST(PageTest, SectionRangesWithOneSectionOrNone) {
    ViewerRig none(ImageBuilder().Lines(40));
    none.view().SetTop(20);
    EXPECT_EQ(none.viewer.page.SectionFirstLine(), 1);
    EXPECT_EQ(none.viewer.page.SectionLastLine(), 40);

    ViewerRig one(ImageBuilder().Lines(4).Section("Only").Lines(36));
    const RangeCase cases[] = {{2, 5, 40}, {5, 5, 40}, {40, 5, 40}};
    for (const RangeCase& c : cases) {
        one.view().SetTop(c.top);
        EXPECT_EQ(one.viewer.page.SectionFirstLine(), c.first) << "top " << c.top;
        EXPECT_EQ(one.viewer.page.SectionLastLine(), c.last) << "top " << c.top;
    }
}

}  // namespace
}  // namespace tome::testing
