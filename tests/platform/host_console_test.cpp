// The DOS console, video BIOS and ports of the Host base, seen through the
// headless host.
#include <gtest/gtest.h>

#include "platform/headless_host.h"

namespace tome::platform {
namespace {

// Fills the screen with one letter per row ('a' for row 1, ...) in attribute
// 0x07, so that moved and blanked rows can be told apart.
void LetterRows(HeadlessHost& host) {
    for (int row = 1; row <= host.Rows(); ++row)
        for (int col = 1; col <= kScreenColumns; ++col)
            host.VideoMemory()[(row - 1) * kRowBytes + (col - 1) * 2] =
                static_cast<std::uint8_t>('a' + (row - 1) % 26);
}

std::string Cells(const HeadlessHost& host, int col, int row, int count) {
    return host.RowText(row).substr(col - 1, count);
}

TEST(HostConsole, WriteTextWrapsAndScrollsInsideTheWindow) {
    HeadlessHost host;
    LetterRows(host);
    host.SetWindow(10, 5, 14, 7);
    host.SetTextAttr(0x1F);
    // The window is 5 columns by 3 rows, so 15 letters fill it as ABCDE, FGHIJ and KLMNO, and the
    // 16th wraps past the bottom row, forcing one scroll of the window alone.
    host.WriteText("ABCDEFGHIJKLMNOP");
    // "ABCDE" scrolled out of the top; "P" stands on a fresh bottom row.
    EXPECT_EQ(Cells(host, 9, 5, 7), "eFGHIJe");
    EXPECT_EQ(Cells(host, 9, 6, 7), "fKLMNOf");
    EXPECT_EQ(Cells(host, 9, 7, 7), "gP    g");
    // Rows 4 and 8, just outside the window, keep their letters, showing that the scroll never
    // leaves the window.
    EXPECT_EQ(Cells(host, 9, 4, 7), "ddddddd");
    EXPECT_EQ(Cells(host, 9, 8, 7), "hhhhhhh");
    // The fresh bottom row is blanked in the text attribute across the window's width; column 15
    // lies outside it and keeps 0x07.
    EXPECT_EQ(host.AttrAt(14, 7), 0x1F);
    EXPECT_EQ(host.AttrAt(15, 7), 0x07);
    // WhereX and WhereY are window-relative: P sits at window column 1 of row 3, so the position
    // is 2,3.
    EXPECT_EQ(host.WhereX(), 2);
    EXPECT_EQ(host.WhereY(), 3);
    // TakeScrolls drains the log: one record of the whole window moved up one line (positive
    // lines), then a second call returns nothing.
    const auto scrolls = host.TakeScrolls();
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].top, 5);
    EXPECT_EQ(scrolls[0].bottom, 7);
    EXPECT_EQ(scrolls[0].left, 10);
    EXPECT_EQ(scrolls[0].right, 14);
    EXPECT_EQ(scrolls[0].lines, 1);
    EXPECT_TRUE(host.TakeScrolls().empty());
}

TEST(HostConsole, ControlCharacters) {
    HeadlessHost host;
    host.SetWindow(5, 2, 20, 4);
    // \r\n moves to the start of the window's next row, \b steps back so z replaces y, and \a only
    // counts a bell.
    host.WriteText("abc\r\nxy\bz\a");
    EXPECT_EQ(Cells(host, 5, 2, 3), "abc");
    // The trailing blank shows that the bell took no cell.
    EXPECT_EQ(Cells(host, 5, 3, 3), "xz ");
    EXPECT_EQ(host.Bells(), 1);
    EXPECT_EQ(host.WhereX(), 3);
    EXPECT_EQ(host.WhereY(), 2);
    host.WriteText("\b\b\b\b");  // stops at the window's left edge
    EXPECT_EQ(host.WhereX(), 1);
}

TEST(HostConsole, InsertAndDeleteLineMoveTheRowsBelowTheCursor) {
    struct Case {
        bool insert;
        std::string rows;  // first letters of rows 1..8 afterwards
        // The sign of the logged scroll: -1 when an insert moves rows down, 1 when a delete moves
        // them up.
        int lines;
    } cases[] = {
        {true, "abc-defh", -1},
        {false, "abcefg-h", 1},
    };
    for (const auto& c : cases) {
        HeadlessHost host;
        LetterRows(host);
        host.SetWindow(3, 2, 40, 7);
        host.SetTextAttr(0x4E);
        host.GotoXY(5, 3);  // screen row 4
        // Insert moves rows 4..6 down to 5..7, dropping g and blanking row 4; delete lifts rows
        // 5..7 to 4..6 and blanks row 7; row 8 lies below the window and stays.
        if (c.insert)
            host.InsLine();
        else
            host.DelLine();
        std::string rows;
        for (int row = 1; row <= 8; ++row) {
            const char ch = static_cast<char>(host.CharAt(3, row));
            // Blanks are shown as '-' so that each expected string reads as one letter per row.
            rows += ch == ' ' ? '-' : ch;
            EXPECT_EQ(host.CharAt(2, row), 'a' + row - 1);   // left of the window
            EXPECT_EQ(host.CharAt(41, row), 'a' + row - 1);  // right of it
        }
        EXPECT_EQ(rows, c.rows);
        const int blank_row = c.insert ? 4 : 7;
        // The blank row spans only the window's 38 columns (3 to 40), in the current text
        // attribute.
        EXPECT_EQ(Cells(host, 3, blank_row, 38), std::string(38, ' '));
        EXPECT_EQ(host.AttrAt(40, blank_row), 0x4E);
        const auto scrolls = host.TakeScrolls();
        ASSERT_EQ(scrolls.size(), 1u);
        EXPECT_EQ(scrolls[0].top, 4);
        EXPECT_EQ(scrolls[0].bottom, 7);
        EXPECT_EQ(scrolls[0].left, 3);
        EXPECT_EQ(scrolls[0].right, 40);
        EXPECT_EQ(scrolls[0].lines, c.lines);
    }
}

TEST(HostConsole, ClrScrBlanksTheWindowAndHomesThePosition) {
    HeadlessHost host;
    LetterRows(host);
    host.SetWindow(2, 2, 5, 3);
    host.SetTextAttr(0x30);
    host.GotoXY(3, 2);
    // Only window columns 2..5 on rows 2..3 are blanked, in attribute 0x30, and the
    // window-relative position goes back to 1,1.
    host.ClrScr();
    EXPECT_EQ(Cells(host, 1, 1, 6), "aaaaaa");
    EXPECT_EQ(Cells(host, 1, 2, 6), "b    b");
    EXPECT_EQ(Cells(host, 1, 3, 6), "c    c");
    EXPECT_EQ(Cells(host, 1, 4, 6), "dddddd");
    EXPECT_EQ(host.AttrAt(5, 3), 0x30);
    EXPECT_EQ(host.AttrAt(6, 3), 0x07);
    EXPECT_EQ(host.WhereX(), 1);
    EXPECT_EQ(host.WhereY(), 1);
    // CursorColumn is on the screen: window column 1 is screen column 2.
    EXPECT_EQ(host.CursorColumn(), 2);
}

TEST(HostConsole, PositionsOutsideTheWindowAreIgnored) {
    HeadlessHost host;
    host.SetWindow(10, 5, 29, 14);  // 20 × 10
    host.GotoXY(4, 3);
    // Column 0 or 21, row 0 or 11 and negative values all fall outside the 20 by 10 window, so the
    // position stays 4,3.
    for (auto [col, row] : {std::pair{0, 1}, {1, 0}, {21, 1}, {1, 11}, {-5, -5}}) {
        host.GotoXY(col, row);
        EXPECT_EQ(host.WhereX(), 4) << col << "," << row;
        EXPECT_EQ(host.WhereY(), 3) << col << "," << row;
    }
    // The window's last cell maps to screen column 10+20-1 = 29 and row 5+10-1 = 14.
    host.GotoXY(20, 10);
    EXPECT_EQ(host.CursorColumn(), 29);
    EXPECT_EQ(host.CursorRowOnScreen(), 14);
    // A window that does not fit the screen is refused too.
    host.SetWindow(1, 1, 81, 25);
    // Row 26 is past the 25-row screen; the next call puts its left edge right of its right edge.
    host.SetWindow(1, 20, 80, 26);
    host.SetWindow(30, 1, 20, 25);
    // The window set earlier stays after all three refusals.
    EXPECT_EQ(host.Window().x1, 10);
    EXPECT_EQ(host.Window().y2, 14);
}

TEST(HostVideoBios, CursorPositionAndShape) {
    HeadlessHost host;
    Regs r;
    // Function 02h takes the zero-based row and column in DH and DL, so 11 and 39 land on screen
    // row 12, column 40.
    r.set_ah(0x02);
    r.set_dh(11);
    r.set_dl(39);
    host.VideoBios(r);
    r = {};
    r.set_ah(0x01);
    r.set_ch(2);
    r.set_cl(5);
    host.VideoBios(r);
    r = {};
    // Function 03h reads back both the position in DH/DL and the shape in CH/CL set by the two
    // calls before it; each of the three calls is logged.
    r.set_ah(0x03);
    host.VideoBios(r);
    EXPECT_EQ(r.dh(), 11);
    EXPECT_EQ(r.dl(), 39);
    EXPECT_EQ(r.ch(), 2);
    EXPECT_EQ(r.cl(), 5);
    EXPECT_EQ(host.CursorColumn(), 40);
    EXPECT_EQ(host.CursorRowOnScreen(), 12);
    EXPECT_EQ(host.BiosLog().size(), 3u);

    // Per these cases, a start line below the end line, or bit 0x20 set in the start, hides the
    // cursor, while 0..7, 6..7 and 12..13 show it.
    struct Shape {
        std::uint8_t start, end;
        bool visible;
    } shapes[] = {{6, 7, true},   {12, 13, true},   {0, 7, true},
                  {14, 0, false}, {0x20, 7, false}, {7, 6, false}};
    for (const auto& s : shapes) {
        r = {};
        r.set_ah(0x01);
        r.set_ch(s.start);
        r.set_cl(s.end);
        host.VideoBios(r);
        EXPECT_EQ(host.CursorVisible(), s.visible) << int(s.start) << "-" << int(s.end);
    }
}

TEST(HostVideoBios, ProbesAnswerAsTheAdapter) {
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
    for (const auto& c : cases) {
        HeadlessHost host(25, c.adapter);
        Regs r;
        // Function 0Fh answers with the mode in AL (7 for the MDA, 3 for the others) and 80
        // columns in AH.
        r.set_ah(0x0F);
        host.VideoBios(r);
        EXPECT_EQ(r.al(), c.mode);
        EXPECT_EQ(r.ah(), 80);

        r = {};
        // Function 1Ch signals support by returning 1Ch in AL, which only the VGA case does.
        r.ax = 0x1C00;
        r.cx = 7;
        host.VideoBios(r);
        EXPECT_EQ(r.al() == 0x1C, c.state_size);

        r = {};
        // Subfunction 32h of function 12h answers 12h in AL only on the VGA.
        r.ax = 0x1200;
        r.set_bl(0x32);
        host.VideoBios(r);
        EXPECT_EQ(r.al() == 0x12, c.video_addressing);

        r = {};
        r.set_ah(0x12);
        r.set_bl(0x10);
        // CX starts at 0xFFFF so that any answer to the EGA information call shows as a change;
        // the EGA and VGA answer.
        r.cx = 0xFFFF;
        host.VideoBios(r);
        EXPECT_EQ(r.cx != 0xFFFF, c.ega_info);
    }
}

TEST(HostPorts, BlinkControlPerAdapter) {
    HeadlessHost cga(25, Adapter::kCga);
    EXPECT_FALSE(cga.BrightBackgrounds());
    // Bit 0x20 of the mode control byte selects blinking: 0x09 clears it, giving bright
    // backgrounds, and 0x29 sets it again.
    cga.PortOut(kPortCgaModeControl, 0x09);
    EXPECT_TRUE(cga.BrightBackgrounds());
    cga.PortOut(kPortCgaModeControl, 0x29);
    EXPECT_FALSE(cga.BrightBackgrounds());
    // Both writes are logged in order, each with its port and value.
    ASSERT_EQ(cga.PortLog().size(), 2u);
    EXPECT_TRUE(cga.PortLog()[1].write);
    EXPECT_EQ(cga.PortLog()[1].port, kPortCgaModeControl);
    EXPECT_EQ(cga.PortLog()[1].value, 0x29);

    // A VGA ignores the CGA register and takes the BIOS call instead.
    HeadlessHost vga(25, Adapter::kVga);
    vga.PortOut(kPortCgaModeControl, 0x09);
    EXPECT_FALSE(vga.BrightBackgrounds());
    Regs r;
    // AX 1003h with BL 0 turns blinking off through the BIOS, which the VGA honours.
    r.ax = 0x1003;
    r.set_bl(0);
    vga.VideoBios(r);
    EXPECT_TRUE(vga.BrightBackgrounds());
}

TEST(HostPorts, StatusReadsFollowTheSequenceAndAreLogged) {
    HeadlessHost host(25, Adapter::kCga);
    // With no sequence set, a status read returns 0x09.
    EXPECT_EQ(host.PortIn(kPortCgaStatus), 0x09);
    // Each read takes the next value of the sequence.
    host.SetCgaStatusSequence({0x00, 0x01});
    EXPECT_EQ(host.PortIn(kPortCgaStatus), 0x00);
    EXPECT_EQ(host.PortIn(kPortCgaStatus), 0x01);
    EXPECT_EQ(host.PortIn(kPortCgaStatus), 0x01);  // the last value repeats
    // The log holds all four reads, the first being the default; a read is marked as not a write
    // and keeps the value it returned.
    ASSERT_EQ(host.PortLog().size(), 4u);
    EXPECT_FALSE(host.PortLog()[1].write);
    EXPECT_EQ(host.PortLog()[1].value, 0x00);
}

TEST(HostResize, KeepsCellsBlanksNewRowsAndFlagsTheChange) {
    HeadlessHost host;
    LetterRows(host);
    host.SetWindow(5, 5, 20, 10);
    host.GotoXY(2, 6);
    // Growing to 30 rows keeps the 25 lettered rows, adds blank rows in 0x07, resets the window to
    // the whole screen and sets a flag that stays until AcknowledgeResize.
    host.Resize(30);
    EXPECT_EQ(host.Rows(), 30);
    EXPECT_EQ(host.VideoMemorySize(), 30u * kRowBytes);
    EXPECT_TRUE(host.ResizePending());
    EXPECT_EQ(host.CharAt(1, 25), 'y');
    EXPECT_EQ(host.RowText(26), std::string(80, ' '));
    EXPECT_EQ(host.AttrAt(80, 30), 0x07);
    EXPECT_EQ(host.Window().x1, 1);
    EXPECT_EQ(host.Window().y2, 30);
    host.AcknowledgeResize();
    EXPECT_FALSE(host.ResizePending());

    host.GotoXY(1, 29);
    // Row 29 does not survive the shrink to 20 rows, so the cursor ends on the new bottom row.
    host.Resize(20);
    EXPECT_EQ(host.CursorRowOnScreen(), 20);
    EXPECT_EQ(host.CharAt(1, 20), 't');
    EXPECT_EQ(host.CharAt(1, 21), 0);  // off the screen now
    host.WriteText("\r\n");            // the bottom row scrolls the new window
    // The newline on the bottom row scrolls the screen up one line, so 't' rises to row 19 and row
    // 20 is blank.
    EXPECT_EQ(host.CharAt(1, 19), 't');
    EXPECT_EQ(host.CharAt(1, 20), ' ');
}

TEST(HeadlessKeys, ScriptRunsOutIntoOnIdle) {
    HeadlessHost host;
    host.PushKeys("a");
    // An extended key reads as 0 followed by its code, here 72.
    host.PushExtended(72);
    EXPECT_TRUE(host.KeyPressed());
    EXPECT_EQ(host.ReadKey(), 'a');
    EXPECT_EQ(host.ReadKey(), 0);
    EXPECT_EQ(host.ReadKey(), 72);
    EXPECT_FALSE(host.KeyPressed());
    // With the script empty and no on_idle set, ReadKey throws ScriptExhausted.
    EXPECT_THROW(host.ReadKey(), ScriptExhausted);

    // on_idle runs once the script is empty and may push keys for ReadKey to return.
    host.on_idle = [](HeadlessHost& h) { h.PushKey('z'); };
    EXPECT_EQ(host.ReadKey(), 'z');
}

}  // namespace
}  // namespace tome::platform
