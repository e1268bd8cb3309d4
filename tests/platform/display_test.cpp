// The DOS console, video BIOS and ports of the display, and the headless
// keyboard, seen through the headless platform.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/headless/platform.h"

namespace tome::platform {
namespace {

// Fills the screen with one letter per row ('a' for row 1, ...) in attribute
// 0x07, so that moved and blanked rows can be told apart.
void LetterRows(HeadlessPlatform& host) {
    // Only each cell's character byte is written, at offset (col - 1) * 2 within the row, so the
    // attributes stay as the new screen had them. Past row 26 the letters start again at 'a'.
    for (int row = 1; row <= host.display.Rows(); ++row)
        for (int col = 1; col <= kScreenColumns; ++col)
            host.display.VideoMemory()[(row - 1) * kRowBytes + (col - 1) * 2] =
                static_cast<std::uint8_t>('a' + (row - 1) % 26);
}

std::string Cells(const HeadlessPlatform& host, int col, int row, int count) {
    return host.display.RowText(row).substr(col - 1, count);
}

TEST(DisplayConsole, WriteTextWrapsAndScrollsInsideTheWindow) {
    HeadlessPlatform host;
    LetterRows(host);
    host.display.SetWindow(10, 5, 14, 7);
    host.display.SetTextAttr(0x1F);
    // The window is 5 columns by 3 rows, so 16 letters need four rows (ABCDE, FGHIJ, KLMNO, then
    // P), and the one extra row costs a single one-line scroll.
    host.display.WriteText("ABCDEFGHIJKLMNOP");
    // "ABCDE" scrolled out of the top; "P" stands on a fresh bottom row.
    EXPECT_EQ(Cells(host, 9, 5, 7), "eFGHIJe");
    EXPECT_EQ(Cells(host, 9, 6, 7), "fKLMNOf");
    EXPECT_EQ(Cells(host, 9, 7, 7), "gP    g");
    // Rows 4 and 8, just outside the window, are untouched.
    EXPECT_EQ(Cells(host, 9, 4, 7), "ddddddd");
    EXPECT_EQ(Cells(host, 9, 8, 7), "hhhhhhh");
    // Written cells take the text attribute 0x1F, while column 15 beyond the window keeps 0x07.
    EXPECT_EQ(host.display.AttrAt(14, 7), 0x1F);
    EXPECT_EQ(host.display.AttrAt(15, 7), 0x07);
    // WhereX and WhereY are window-relative: P sits in window column 1 of row 3, so the position
    // is column 2.
    EXPECT_EQ(host.display.WhereX(), 2);
    EXPECT_EQ(host.display.WhereY(), 3);
    // TakeScrolls hands over the scrolls recorded so far and clears them, so the second call finds
    // none.
    const auto scrolls = host.display.TakeScrolls();
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].top, 5);
    EXPECT_EQ(scrolls[0].bottom, 7);
    EXPECT_EQ(scrolls[0].left, 10);
    EXPECT_EQ(scrolls[0].right, 14);
    EXPECT_EQ(scrolls[0].lines, 1);
    EXPECT_TRUE(host.display.TakeScrolls().empty());
}

TEST(DisplayConsole, ControlCharacters) {
    HeadlessPlatform host;
    host.display.SetWindow(5, 2, 20, 4);
    // The backspace steps back over y so that z replaces it, and the bell rings without putting
    // anything in a cell.
    host.display.WriteText("abc\r\nxy\bz\a");
    EXPECT_EQ(Cells(host, 5, 2, 3), "abc");
    EXPECT_EQ(Cells(host, 5, 3, 3), "xz ");
    EXPECT_EQ(host.display.Bells(), 1);
    // In window terms the position is column 3, just after xz, on row 2.
    EXPECT_EQ(host.display.WhereX(), 3);
    EXPECT_EQ(host.display.WhereY(), 2);
    host.display.WriteText("\b\b\b\b");  // stops at the window's left edge
    EXPECT_EQ(host.display.WhereX(), 1);
}

TEST(DisplayConsole, InsertAndDeleteLineMoveTheRowsBelowTheCursor) {
    struct Case {
        bool insert;
        std::string rows;  // first letters of rows 1..8 afterwards
        int lines;
    } cases[] = {
        {true, "abc-defh", -1},
        {false, "abcefg-h", 1},
    };
    // The window spans screen rows 2 to 7, so only rows 4 to 7 move. An insert pushes d, e and f
    // down and drops g; a delete pulls e, f and g up. The scroll's lines is -1 for a move down and
    // 1 for a move up.
    for (const auto& c : cases) {
        HeadlessPlatform host;
        LetterRows(host);
        host.display.SetWindow(3, 2, 40, 7);
        host.display.SetTextAttr(0x4E);
        host.display.GotoXY(5, 3);  // screen row 4
        if (c.insert)
            host.display.InsLine();
        else
            host.display.DelLine();
        std::string rows;
        for (int row = 1; row <= 8; ++row) {
            const char ch = static_cast<char>(host.display.CharAt(3, row));
            rows += ch == ' ' ? '-' : ch;
            EXPECT_EQ(host.display.CharAt(2, row), 'a' + row - 1);   // left of the window
            EXPECT_EQ(host.display.CharAt(41, row), 'a' + row - 1);  // right of it
        }
        EXPECT_EQ(rows, c.rows);
        // The freed row is the cursor's row after an insert and the window's bottom row after a
        // delete, and it is blanked in the current text attribute 0x4E.
        const int blank_row = c.insert ? 4 : 7;
        EXPECT_EQ(Cells(host, 3, blank_row, 38), std::string(38, ' '));
        EXPECT_EQ(host.display.AttrAt(40, blank_row), 0x4E);
        const auto scrolls = host.display.TakeScrolls();
        ASSERT_EQ(scrolls.size(), 1u);
        EXPECT_EQ(scrolls[0].top, 4);
        EXPECT_EQ(scrolls[0].bottom, 7);
        EXPECT_EQ(scrolls[0].left, 3);
        EXPECT_EQ(scrolls[0].right, 40);
        EXPECT_EQ(scrolls[0].lines, c.lines);
    }
}

TEST(DisplayConsole, ClrScrBlanksTheWindowAndHomesThePosition) {
    HeadlessPlatform host;
    LetterRows(host);
    host.display.SetWindow(2, 2, 5, 3);
    host.display.SetTextAttr(0x30);
    host.display.GotoXY(3, 2);
    // Only columns 2 to 5 of rows 2 and 3 are blanked, in attribute 0x30, and the position returns
    // to window (1, 1), which is screen column 2.
    host.display.ClrScr();
    EXPECT_EQ(Cells(host, 1, 1, 6), "aaaaaa");
    EXPECT_EQ(Cells(host, 1, 2, 6), "b    b");
    EXPECT_EQ(Cells(host, 1, 3, 6), "c    c");
    EXPECT_EQ(Cells(host, 1, 4, 6), "dddddd");
    EXPECT_EQ(host.display.AttrAt(5, 3), 0x30);
    EXPECT_EQ(host.display.AttrAt(6, 3), 0x07);
    EXPECT_EQ(host.display.WhereX(), 1);
    EXPECT_EQ(host.display.WhereY(), 1);
    EXPECT_EQ(host.display.CursorColumn(), 2);
}

TEST(DisplayConsole, PositionsOutsideTheWindowAreIgnored) {
    HeadlessPlatform host;
    host.display.SetWindow(10, 5, 29, 14);  // 20 × 10
    host.display.GotoXY(4, 3);
    // Column 21 and row 11 lie just past the 20 by 10 window, and zero or negative values lie
    // before it; each leaves the position at (4, 3).
    for (auto [col, row] : {std::pair{0, 1}, {1, 0}, {21, 1}, {1, 11}, {-5, -5}}) {
        host.display.GotoXY(col, row);
        EXPECT_EQ(host.display.WhereX(), 4) << col << "," << row;
        EXPECT_EQ(host.display.WhereY(), 3) << col << "," << row;
    }
    // The window's last cell (20, 10) is screen column 10 + 19 = 29 and screen row 5 + 9 = 14.
    host.display.GotoXY(20, 10);
    EXPECT_EQ(host.display.CursorColumn(), 29);
    EXPECT_EQ(host.display.CursorRowOnScreen(), 14);
    // A window that does not fit the screen is refused too.
    host.display.SetWindow(1, 1, 81, 25);
    host.display.SetWindow(1, 20, 80, 26);
    host.display.SetWindow(30, 1, 20, 25);
    EXPECT_EQ(host.display.Window().x1, 10);
    EXPECT_EQ(host.display.Window().y2, 14);
}

// The rows marked changed since the host last drew, by number.
std::vector<int> ChangedRows(const Display& display) {
    std::vector<int> rows;
    for (int row = 1; row <= display.Rows(); ++row)
        if (display.RowChanged(row)) rows.push_back(row);
    return rows;
}

// Each writer marks the rows it writes; a scroll of whole rows takes the
// marks along with the rows, one of part of the width marks its rows.
TEST(DisplayChanges, WritersMarkTheirRowsAndScrollsMoveTheMarks) {
    const struct {
        const char* what;
        void (*change)(Display&);
        std::vector<int> rows;
    } cases[] = {
        {"text run on over a row's end",
         [](Display& d) {
             // a and b fill columns 79 and 80, and c wraps to column 1 of row 5.
             d.GotoXY(79, 4);
             d.WriteText("abc");
         },
         {4, 5}},
        {"a line deleted below a written row",
         [](Display& d) {
             d.GotoXY(1, 10);
             d.WriteText("x");
             d.GotoXY(1, 3);
             // Deleting row 3 moves rows 4 to 25 up, so row 10's mark moves to 9 and the new blank
             // row 25 is marked; row 3 takes row 4, which was unmarked.
             d.DelLine();
         },
         {9, 25}},
        {"a line inserted above a written row",
         [](Display& d) {
             d.GotoXY(1, 22);
             d.WriteText("x");
             d.GotoXY(1, 20);
             // Inserting at row 20 blanks and marks that row, and moves row 22's mark to 23.
             d.InsLine();
         },
         {20, 23}},
        {"a scroll of part of the width",
         [](Display& d) {
             d.SetWindow(10, 5, 14, 7);
             // Every row of the window, 5 to 7, is marked, although only one line moved within
             // them.
             d.DelLine();
         },
         {5, 6, 7}},
        {"a link on cells", [](Display& d) { d.SetLink(3, 12, 4, "https://example.org/"); }, {12}},
        {"a cluster", [](Display& d) { d.PutCluster(7, 2, "\xE4\xB8\xAD", 0x07); }, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessPlatform host;
        // ForgetChanges clears the marks so that each case sees only its own change.
        EXPECT_EQ(ChangedRows(host.display).size(), 25u) << "a new screen is all changed";
        host.display.ForgetChanges();
        c.change(host.display);
        EXPECT_EQ(ChangedRows(host.display), c.rows);
    }
    // Whoever takes the whole memory to write may change any row.
    HeadlessPlatform host;
    host.display.ForgetChanges();
    host.display.VideoMemory()[0] = 'z';
    EXPECT_EQ(ChangedRows(host.display).size(), 25u);
}

TEST(DisplayVideoBios, CursorPositionAndShape) {
    HeadlessPlatform host;
    host.display.SetCursorPosition(40, 12);
    host.display.SetCursorShape(2, 5);
    const CursorState cursor = host.display.ReadCursor();
    EXPECT_EQ(cursor.col, 40);
    EXPECT_EQ(cursor.row, 12);
    EXPECT_EQ(cursor.start, 2);
    EXPECT_EQ(cursor.end, 5);
    EXPECT_EQ(host.display.CursorColumn(), 40);
    EXPECT_EQ(host.display.CursorRowOnScreen(), 12);
    // Setting the position, setting the shape and reading the cursor are three video BIOS calls,
    // and each is recorded.
    EXPECT_EQ(host.display.VideoCalls().size(), 3u);
    host.display.SetCursorPosition(99, 0);  // kept on the screen
    // Column 99 is held to 80 and row 0 to 1.
    EXPECT_EQ(host.display.CursorColumn(), 80);
    EXPECT_EQ(host.display.CursorRowOnScreen(), 1);

    struct Shape {
        std::uint8_t start, end;
        bool visible;
    } shapes[] = {{6, 7, true},   {12, 13, true},   {0, 7, true},
                  {14, 0, false}, {0x20, 7, false}, {7, 6, false}};
    // In these cases a start past the end, or a start with 0x20 set, hides the cursor, and a start
    // at or before the end shows it.
    for (const auto& s : shapes) {
        host.display.SetCursorShape(s.start, s.end);
        EXPECT_EQ(host.display.CursorVisible(), s.visible) << int(s.start) << "-" << int(s.end);
    }
}

TEST(DisplayVideoBios, ProbesAnswerAsTheAdapter) {
    struct Case {
        Adapter adapter;
        std::uint8_t mode;
        bool state_size, video_addressing, ega_info;
    } cases[] = {
        {Adapter::kVga, 3, true, true, true},
        {Adapter::kEga, 3, false, false, true},
        {Adapter::kCga, 3, false, false, false},
        {Adapter::kMda, 7, false, false, false},
    };
    // The VGA answers all three probes and the EGA only the EGA information probe, while the CGA
    // and MDA answer none. The MDA starts in mode 7 and the others in mode 3.
    for (const auto& c : cases) {
        HeadlessPlatform host(25, c.adapter);
        EXPECT_EQ(host.display.VideoMode(), c.mode);
        EXPECT_EQ(host.display.ProbeVgaState(), c.state_size);
        EXPECT_EQ(host.display.ProbeVgaAddressing(), c.video_addressing);
        EXPECT_EQ(host.display.ProbeEgaInfo(), c.ega_info);
    }
}

TEST(DisplayPorts, BlinkControlPerAdapter) {
    HeadlessPlatform cga(25, Adapter::kCga);
    EXPECT_FALSE(cga.display.BrightBackgrounds());
    // Mode control 0x09 has the blink bit 0x20 clear, so backgrounds are bright, and 0x29 sets the
    // bit again.
    cga.display.PortOut(kPortCgaModeControl, 0x09);
    EXPECT_TRUE(cga.display.BrightBackgrounds());
    cga.display.PortOut(kPortCgaModeControl, 0x29);
    EXPECT_FALSE(cga.display.BrightBackgrounds());
    ASSERT_EQ(cga.display.PortLog().size(), 2u);
    EXPECT_TRUE(cga.display.PortLog()[1].write);
    EXPECT_EQ(cga.display.PortLog()[1].port, kPortCgaModeControl);
    EXPECT_EQ(cga.display.PortLog()[1].value, 0x29);

    // A VGA ignores the CGA register and takes the BIOS call instead.
    HeadlessPlatform vga(25, Adapter::kVga);
    vga.display.PortOut(kPortCgaModeControl, 0x09);
    EXPECT_FALSE(vga.display.BrightBackgrounds());
    vga.display.SetBlinking(false);
    EXPECT_TRUE(vga.display.BrightBackgrounds());
    // A CGA has no such BIOS call.
    cga.display.SetBlinking(false);
    EXPECT_FALSE(cga.display.BrightBackgrounds());
}

TEST(DisplayPorts, StatusReadsFollowTheSequenceAndAreLogged) {
    HeadlessPlatform host(25, Adapter::kCga);
    // Before any sequence is set, the status port reads 0x09.
    EXPECT_EQ(host.display.PortIn(kPortCgaStatus), 0x09);
    host.display.SetCgaStatusSequence({0x00, 0x01});
    EXPECT_EQ(host.display.PortIn(kPortCgaStatus), 0x00);
    EXPECT_EQ(host.display.PortIn(kPortCgaStatus), 0x01);
    EXPECT_EQ(host.display.PortIn(kPortCgaStatus), 0x01);  // the last value repeats
    // All four reads are logged as reads, including the first, each with the value returned.
    ASSERT_EQ(host.display.PortLog().size(), 4u);
    EXPECT_FALSE(host.display.PortLog()[1].write);
    EXPECT_EQ(host.display.PortLog()[1].value, 0x00);
}

TEST(DisplayResize, KeepsCellsBlanksNewRowsAndFlagsTheChange) {
    HeadlessPlatform host;
    LetterRows(host);
    host.display.SetWindow(5, 5, 20, 10);
    host.display.GotoXY(2, 6);
    // Growing to 30 rows keeps rows 1 to 25, blanks rows 26 to 30 in attribute 0x07 and resets the
    // window to the whole new screen. The change stays pending until AcknowledgeResize.
    host.display.Resize(30);
    EXPECT_EQ(host.display.Rows(), 30);
    EXPECT_EQ(host.display.VideoMemorySize(), 30u * kRowBytes);
    EXPECT_TRUE(host.display.ResizePending());
    EXPECT_EQ(host.display.CharAt(1, 25), 'y');
    EXPECT_EQ(host.display.RowText(26), std::string(80, ' '));
    EXPECT_EQ(host.display.AttrAt(80, 30), 0x07);
    EXPECT_EQ(host.display.Window().x1, 1);
    EXPECT_EQ(host.display.Window().y2, 30);
    host.display.AcknowledgeResize();
    EXPECT_FALSE(host.display.ResizePending());

    host.display.GotoXY(1, 29);
    // Shrinking to 20 rows pulls the cursor from row 29 to the new bottom row, and cells past row
    // 20 read as 0.
    host.display.Resize(20);
    EXPECT_EQ(host.display.CursorRowOnScreen(), 20);
    EXPECT_EQ(host.display.CharAt(1, 20), 't');
    EXPECT_EQ(host.display.CharAt(1, 21), 0);  // off the screen now
    host.display.WriteText("\r\n");            // the bottom row scrolls the new window
    // So 't' moves up from row 20 to row 19, and row 20 is left blank.
    EXPECT_EQ(host.display.CharAt(1, 19), 't');
    EXPECT_EQ(host.display.CharAt(1, 20), ' ');
}

// The standard screen keeps 80 columns at any terminal width; one that
// follows the width takes the terminal's (40 at least), keeps the cells
// that still fit, and its rows, windows and scrolls run the whole width.
TEST(DisplayResize, FollowsTheTerminalsWidthOnlyWhenAskedTo) {
    HeadlessPlatform host;
    Display& display = host.display;
    display.Resize(25, 132);
    // Until FollowWidth, a 132-column terminal still gets 80 columns.
    EXPECT_EQ(display.Columns(), kScreenColumns);
    EXPECT_EQ(display.MinColumns(), kScreenColumns);
    LetterRows(host);

    display.FollowWidth();
    EXPECT_EQ(display.Columns(), 132);
    EXPECT_EQ(display.MinColumns(), kMinWideColumns);
    EXPECT_TRUE(display.ResizePending());
    EXPECT_EQ(display.VideoMemorySize(), 25u * 132 * 2);
    // Row 3's 80 letters are kept and the 52 new columns are blank; video memory takes 2 bytes per
    // cell.
    EXPECT_EQ(display.RowText(3), std::string(80, 'c') + std::string(52, ' '));
    EXPECT_EQ(display.Window().x2, 132);

    display.SetTextAttr(0x1F);
    display.PutCluster(131, 2, "\xE4\xB8\xAD", 0x1F);  // a wide character in the last two
    EXPECT_EQ(display.CellText(131, 2), "\xE4\xB8\xAD");
    display.PutCluster(132, 4, "\xE4\xB8\xAD", 0x1F);  // crossing the edge: a blank
    EXPECT_EQ(display.CharAt(132, 4), ' ');
    display.GotoXY(1, 1);
    // Deleting row 1 scrolls the full 132-column width and moves row 2's cluster up to row 1.
    display.DelLine();
    EXPECT_EQ(display.CellText(131, 1), "\xE4\xB8\xAD") << "the cluster moves with its row";
    EXPECT_EQ(display.TakeScrolls().back().right, 132);

    for (const auto& [terminal, columns] : std::vector<std::pair<int, int>>{
             {200, 200}, {39, 40}, {20, 40}, {5000, kMaxScreenColumns}}) {
        display.Resize(25, terminal);
        EXPECT_EQ(display.Columns(), columns) << terminal;
        EXPECT_EQ(display.RowText(25).size(), static_cast<std::size_t>(columns));
    }
    EXPECT_FALSE(display.HasGlyphs()) << "a change of width forgets the clusters";
    // Column 1 keeps its character through every width change; row 2 holds 'c' because the DelLine
    // above moved row 3 up.
    EXPECT_EQ(display.CharAt(1, 2), 'c');
}

// A host's idle call hears of each change of size once, until the keyboard
// takes it; a size that stays is no change.
TEST(DisplayResize, IsAnnouncedOnceForEachChange) {
    HeadlessPlatform host;
    Display& display = host.display;
    display.Resize(25);
    // Resizing to the current 25 rows is no change, so nothing is announced.
    EXPECT_FALSE(display.AnnounceResize());
    display.Resize(30);
    EXPECT_TRUE(display.AnnounceResize());
    EXPECT_FALSE(display.AnnounceResize());
    display.Resize(30);
    EXPECT_FALSE(display.AnnounceResize());
    display.Resize(40);
    EXPECT_TRUE(display.AnnounceResize()) << "a second change before the first was taken";
    display.AcknowledgeResize();
    EXPECT_FALSE(display.AnnounceResize());
}

TEST(HeadlessKeys, ScriptRunsOutIntoOnIdle) {
    HeadlessPlatform host;
    host.keys.PushKeys("a");
    host.keys.PushExtended(72);
    EXPECT_TRUE(host.keys.KeyPressed());
    EXPECT_EQ(host.keys.ReadKey(), 'a');
    // An extended key reads as 0 and then its code.
    EXPECT_EQ(host.keys.ReadKey(), 0);
    EXPECT_EQ(host.keys.ReadKey(), 72);
    EXPECT_FALSE(host.keys.KeyPressed());
    EXPECT_THROW(host.keys.ReadKey(), ScriptExhausted);

    // With on_idle set, a read on the empty script calls it and returns the key it pushes.
    host.on_idle = [](HeadlessPlatform& h) { h.keys.PushKey('z'); };
    EXPECT_EQ(host.keys.ReadKey(), 'z');
}

}  // namespace
}  // namespace tome::platform
