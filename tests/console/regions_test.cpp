/*
 * Tests the console's region stack and the cursor and cell helpers that go with it. OpenWindow
 * saves the rectangle a window and its shadow will cover, together with the cursor, as a
 * SavedRegion on RegionStack and raises RegionDepth, then draws a box. CloseWindow pops the record
 * and writes back cells, cursor position and cursor shape. The tests compare the headless display
 * against a snapshot taken before any window opened. They also cover block save and restore, cell
 * reads, cursor shape and placement through the video BIOS, window-relative positions, and the
 * return of UTF-8 clusters and links that a window covered.
 */
#include "console/regions.h"

#include <gtest/gtest.h>

#include "console_fixture.h"

namespace tome::console {
namespace {

using platform::Adapter;
using testing::Console;

// A patterned screen and a cursor that is neither at home nor of the usual
// shape, so that whatever a window fails to give back shows.
struct RegionsTest : ::testing::Test {
    // The snapshot is taken after the cursor is set, so every test compares against a cursor at
    // 33,12 with shape 3..9. That shape differs from the defaults ShowCursor uses in the Cursor
    // test (6..7 and 12..13), so a shape reset on close would not pass for a restore.
    RegionsTest() {
        con.FillWithPattern();
        con.regions.PlaceCursor(33, 12);
        con.regions.SetCursorShape(3, 9);
        screen = con.Screen();
    }

    void ExpectScreenAndCursorAsBefore() {
        EXPECT_EQ(con.Screen(), screen);
        EXPECT_EQ(con.host.display.CursorColumn(), 33);
        EXPECT_EQ(con.host.display.CursorRowOnScreen(), 12);
        EXPECT_EQ(con.host.display.CursorStart(), 3);
        EXPECT_EQ(con.host.display.CursorEnd(), 9);
    }

    // CellOffset gives the character byte of a cell; the attribute is the byte after it, as the
    // loops below read screen[at + 1].
    std::uint8_t CharBefore(int col, int row) const { return screen[Video::CellOffset(col, row)]; }

    Console con;
    std::vector<std::uint8_t> screen;
};

TEST_F(RegionsTest, WindowIsDrawnAndClosingGivesEverythingBack) {
    con.regions.OpenWindow(8, 6, 72, 20, 15, 1, 1);
    EXPECT_EQ(con.regions.RegionDepth, 1);
    // The frame sits one column inside the window, so its top-left corner is at column 9, not 8.
    // Column 8 itself is cleared to a space, and column 72 takes attribute 0x1F, which is
    // MakeAttr(15, 1).
    EXPECT_EQ(con.host.display.CharAt(9, 6), 218);
    EXPECT_EQ(con.host.display.CharAt(71, 20), 217);
    EXPECT_EQ(con.host.display.CharAt(8, 13), ' ');
    EXPECT_EQ(con.host.display.AttrAt(72, 13), 0x1F);
    EXPECT_EQ(con.host.display.CharAt(7, 13), CharBefore(7, 13));
    EXPECT_EQ(con.host.display.CharAt(8, 21), CharBefore(8, 21));
    // Opening neither moves nor hides the cursor.
    EXPECT_EQ(con.host.display.CursorColumn(), 33);
    EXPECT_EQ(con.host.display.CursorStart(), 3);

    // Hiding and moving the cursor after opening makes CloseWindow prove that it restores position
    // and shape from the saved record and not from the live state.
    con.regions.HideCursor();
    con.regions.PlaceCursor(1, 1);
    con.regions.CloseWindow();
    EXPECT_EQ(con.regions.RegionDepth, 0);
    ExpectScreenAndCursorAsBefore();
}

TEST_F(RegionsTest, ShadowShadesTheOutlineMovedLeftAndDown) {
    con.regions.OpenWindow(10, 5, 30, 12, 15, 1, 6);
    // Shadow style 6 widens the saved rectangle one column left and one row down: width 30-9+1 =
    // 22, height 13-5+1 = 9, and two bytes per cell give 396 bytes.
    const SavedRegion& saved = *con.regions.RegionStack[0];
    EXPECT_EQ((std::vector<int>{saved.x1, saved.y1, saved.x2, saved.y2}),
              (std::vector<int>{9, 5, 30, 13}));
    EXPECT_EQ(saved.cells.size(), 22u * 9 * 2);
    EXPECT_EQ(con.host.display.CharAt(11, 5), 218);  // shadow style 6 is frame style 1

    // The scan runs one cell beyond the saved rectangle. The shadow is the window moved one left
    // and one down (columns 9..29, rows 6..13) minus the window itself. Only the attribute of
    // those cells becomes 0x03; their characters stay.
    for (int row = 4; row <= 14; ++row) {
        for (int col = 8; col <= 31; ++col) {
            const bool shadow =
                (col == 9 && row >= 6 && row <= 13) || (row == 13 && col >= 10 && col <= 29);
            const bool window = col >= 10 && col <= 30 && row >= 5 && row <= 12;
            const std::size_t at = Video::CellOffset(col, row);
            if (window) continue;
            EXPECT_EQ(con.host.display.CharAt(col, row), screen[at]) << col << "," << row;
            EXPECT_EQ(con.host.display.AttrAt(col, row), shadow ? 0x03 : screen[at + 1])
                << col << "," << row;
        }
    }
    con.regions.CloseWindow();
    ExpectScreenAndCursorAsBefore();
}

TEST_F(RegionsTest, ShadowStyleAtTheLeftEdgeIsAFrameOfThatCode) {
    // At x1 = 1 there is no column left of the window, so the saved rectangle is not widened and
    // no shadow is drawn. The 7 is drawn as the frame character along the top edge, inset to
    // columns 2..19, and the cell below the window keeps its attribute.
    con.regions.OpenWindow(1, 5, 20, 10, 15, 1, 7);
    const SavedRegion& saved = *con.regions.RegionStack[0];
    EXPECT_EQ((std::vector<int>{saved.x1, saved.y1, saved.x2, saved.y2}),
              (std::vector<int>{1, 5, 20, 10}));
    EXPECT_EQ(con.Text(2, 5, 18), std::string(18, '\x07'));
    EXPECT_EQ(con.host.display.AttrAt(1, 11), screen[Video::CellOffset(1, 11) + 1]);
    con.regions.CloseWindow();
    ExpectScreenAndCursorAsBefore();
}

TEST_F(RegionsTest, NestedWindowsCloseInReverseOrder) {
    con.regions.OpenWindow(5, 3, 40, 15, 15, 1, 7);
    const auto with_outer = con.Screen();
    con.regions.SetCursorShape(6, 7);
    con.regions.PlaceCursor(10, 4);
    // The cursor is changed between the two opens, so the inner record must capture 10,4 and shape
    // 6..7 rather than the fixture's values.
    con.regions.OpenWindow(30, 10, 60, 20, 14, 4, 2);
    EXPECT_EQ(con.regions.RegionDepth, 2);

    // The inner record holds the outer window's cells that it covers: the
    // outer frame's double right side at column 39.
    const SavedRegion& inner = *con.regions.RegionStack[1];
    const int w = inner.x2 - inner.x1 + 1;
    // Saved cells are row-major, two bytes each with the character first, so the cell at (39, 12)
    // sits at ((12 - y1) * w + (39 - x1)) * 2.
    EXPECT_EQ(inner.cells[((12 - inner.y1) * w + (39 - inner.x1)) * 2], 186);
    EXPECT_EQ(inner.cursorCol, 10);
    EXPECT_EQ(inner.cursorStart, 6);

    con.regions.CloseWindow();
    // Closing only the inner window brings back the screen with the outer window and the cursor
    // stored in the inner record.
    EXPECT_EQ(con.Screen(), with_outer);
    EXPECT_EQ(con.host.display.CursorColumn(), 10);
    EXPECT_EQ(con.host.display.CursorRowOnScreen(), 4);
    con.regions.CloseWindow();
    ExpectScreenAndCursorAsBefore();
}

TEST_F(RegionsTest, CloseWithNothingOpenChangesNothing) {
    // The call log is cleared first, so an empty log afterwards shows that CloseWindow made no
    // video call at all.
    con.host.display.ClearVideoCalls();
    con.regions.CloseWindow();
    EXPECT_EQ(con.regions.RegionDepth, 0);
    EXPECT_TRUE(con.host.display.VideoCalls().empty());
    ExpectScreenAndCursorAsBefore();
}

TEST_F(RegionsTest, WindowsNestedBeyondTheSlotsAreDrawnButNotSaved) {
    for (int i = 0; i < kRegionSlots + 2; ++i)
        con.regions.OpenWindow(2 + 2 * i, 1 + i, 78 - 2 * i, 25 - i, i % 16, 1, 1);
    EXPECT_EQ(con.regions.RegionDepth, kRegionSlots + 2);
    // For i = 11 the window starts at (24, 12), and its frame corner sits one column in, at 25.
    EXPECT_EQ(con.host.display.CharAt(2 + 2 * 11 + 1, 1 + 11), 218);  // the twelfth is drawn
    for (int i = 0; i < kRegionSlots + 2; ++i) con.regions.CloseWindow();
    EXPECT_EQ(con.regions.RegionDepth, 0);
    // The two unsaved windows lay inside the tenth, which put back its cells.
    ExpectScreenAndCursorAsBefore();
}

TEST(ReadCell, GivesTheAttributeAndCharacter) {
    Console con;
    con.video.PutText(5, 3, 0x1F, "Q");
    std::uint8_t attr = 0, ch = 0;
    // ReadCell fills the attribute first and the character second; ReadCharAt returns the
    // character alone.
    con.regions.ReadCell(5, 3, attr, ch);
    EXPECT_EQ(attr, 0x1F);
    EXPECT_EQ(ch, 'Q');
    EXPECT_EQ(con.regions.ReadCharAt(5, 3), 'Q');
}

TEST(SaveBlock, RoundTripsARectangleRowByRow) {
    Console con;
    con.FillWithPattern();
    std::vector<std::uint8_t> buf(3 * 2 * 2);
    // 3 columns by 2 rows at 2 bytes each make 12 bytes, saved row by row; column 81 runs on into
    // column 1 of the next row.
    con.regions.SaveBlock(79, 4, 81, 5, buf.data());  // column 81 is column 1 of the next row
    EXPECT_EQ(buf[0], con.host.display.CharAt(79, 4));
    // buf[5] is the attribute of the first row's third cell, which is (1, 5); buf[6] starts the
    // second row at column 79.
    EXPECT_EQ(buf[5], con.host.display.AttrAt(1, 5));
    EXPECT_EQ(buf[6], con.host.display.CharAt(79, 5));
    std::vector<std::uint8_t> blank(buf.size(), 0x20);
    // A buffer of 0x20 bytes sets both characters and attributes to 0x20.
    con.regions.RestoreBlock(10, 10, 12, 11, blank.data());
    EXPECT_EQ(con.Text(10, 10, 3), "   ");
    EXPECT_EQ(con.host.display.AttrAt(12, 11), 0x20);
    con.regions.RestoreBlock(10, 10, 12, 11, buf.data());
    EXPECT_EQ(con.host.display.CharAt(10, 10), buf[0]);
    EXPECT_EQ(con.host.display.AttrAt(12, 11), buf[11]);
}

TEST(Cursor, ShapesFollowTheScreenKind) {
    struct Case {
        Adapter adapter;
        std::uint8_t start, end;
    } cases[] = {{Adapter::kVga, 6, 7}, {Adapter::kCga, 6, 7}, {Adapter::kMda, 12, 13}};
    for (const auto& c : cases) {
        Console con(c.adapter);
        con.regions.HideCursor();
        EXPECT_EQ(con.host.display.CursorStart(), 14);
        EXPECT_EQ(con.host.display.CursorEnd(), 0);
        EXPECT_FALSE(con.host.display.CursorVisible());
        con.regions.ShowCursor();
        // ShowCursor picks the shape from the adapter: 6..7 on VGA and CGA, 12..13 on MDA.
        EXPECT_EQ(con.host.display.CursorStart(), c.start);
        EXPECT_EQ(con.host.display.CursorEnd(), c.end);
        EXPECT_TRUE(con.host.display.CursorVisible());
    }
}

TEST(Cursor, PlacedAndReadThroughTheVideoBios) {
    Console con;
    // The coordinates go unchanged to exactly one kSetCursorPosition call.
    con.regions.PlaceCursor(80, 25);
    const auto& calls = con.host.display.VideoCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].service, platform::VideoService::kSetCursorPosition);
    EXPECT_EQ(calls[0].first, 80);
    EXPECT_EQ(calls[0].second, 25);

    con.regions.SetCursorShape(0x23, 0x1C);
    // GetCursor keeps the low four bits of each shape line: 0x23 gives 3 and 0x1C gives 0x0C.
    const CursorInfo cursor = con.regions.GetCursor();
    EXPECT_EQ(cursor.col, 80);
    EXPECT_EQ(cursor.row, 25);
    EXPECT_EQ(cursor.startLine, 0x03);  // masked to 0..15
    EXPECT_EQ(cursor.endLine, 0x0C);
}

TEST(OutputPosition, IsRelativeToTheConsoleWindow) {
    Console con;
    con.host.display.SetWindow(10, 5, 40, 20);
    // MoveTo is relative to the window, so the screen column is 10+3-1 = 12 and the row 5+2-1 = 6.
    // CursorCol and CursorRow give back 3 and 2.
    con.regions.MoveTo(3, 2);
    EXPECT_EQ(con.regions.CursorCol(), 3);
    EXPECT_EQ(con.regions.CursorRow(), 2);
    EXPECT_EQ(con.host.display.CursorColumn(), 12);
    EXPECT_EQ(con.host.display.CursorRowOnScreen(), 6);
}

// Clusters under a window and its shadow come back when it closes: a wide
// one across the window's edge whole.
TEST(RegionsGlyphs, ClosingAWindowPutsBackTheClustersItCovered) {
    Console con;
    // The row mixes a narrow letter, a letter with a combining mark, wide characters and a
    // character beyond 16 bits, written from column 9.
    const std::string row = "\u0416e\u0301\u65E5\U0001F600x\u4E2D";
    for (int r = 4; r <= 8; ++r) con.video.PutUtf8(9, r, 0x1E, row, 40);
    const std::string before = con.host.display.RowUtf8(6);
    ASSERT_EQ(before.substr(8, row.size()), row);
    // With the shadow the saved area starts at column 11. The window's edge at 12 cuts the wide
    // cluster at 11-12, so the half at 11 is blanked, yet closing must bring the cluster back
    // whole.
    con.regions.OpenWindow(12, 5, 30, 7, 15, 1, 6);  // from the wide 日 at 11-12
    EXPECT_EQ(con.host.display.CellText(11, 6), " ");
    EXPECT_EQ(con.host.display.CellText(10, 8), "e\u0301");  // shaded, not cleared
    // Row 8 is the shadow row under the window, so column 13 takes attribute 0x03.
    EXPECT_EQ(con.host.display.AttrAt(13, 8), 0x03);
    con.regions.CloseWindow();
    // Every row from above the window to below its shadow must match byte for byte as UTF-8.
    for (int r = 4; r <= 8; ++r) EXPECT_EQ(con.host.display.RowUtf8(r), before) << r;
    EXPECT_EQ(con.host.display.AttrAt(11, 6), 0x1E);
}

// Links under a window come back with their cells; those beside it stay.
TEST(RegionsLinks, ClosingAWindowPutsBackTheLinksItCovered) {
    Console con;
    const platform::Display& display = con.host.display;
    con.video.PutText(1, 6, 0x1E, "see the site and the other one");
    con.video.PutLink(5, 6, 8, "https://example.org/");
    con.video.PutLink(22, 6, 9, "https://other.org/");
    // The window's columns 10..25 cover the end of the first link (10..12) and the start of the
    // second (22..25).
    con.regions.OpenWindow(10, 5, 25, 7, 15, 1, 1);
    EXPECT_EQ(display.LinkAt(10, 6), "");
    EXPECT_EQ(display.LinkAt(9, 6), "https://example.org/");
    EXPECT_EQ(display.LinkAt(26, 6), "https://other.org/");
    con.regions.CloseWindow();
    // After closing, each link spans exactly its original columns and no cell between or beyond
    // them has one.
    for (int col = 1; col <= 35; ++col) {
        const char* expected = col >= 5 && col <= 12    ? "https://example.org/"
                               : col >= 22 && col <= 30 ? "https://other.org/"
                                                        : "";
        EXPECT_EQ(display.LinkAt(col, 6), expected) << col;
    }
}

}  // namespace
}  // namespace tome::console
