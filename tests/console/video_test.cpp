/*
 * Tests the Video writer of the console. It covers attribute packing, run building, the choice of
 * buffer segment and snow avoidance from the adapter, and writes that run on into the next row and
 * drop cells past the screen. It also covers the rows marked as changed, clipped and centred text,
 * rectangle operations, frames and boxes, and the number of CGA status reads per access. The last
 * tests check that PutUtf8 writes whole grapheme clusters within a field, and that byte-level
 * writes clear the clusters they overwrite while attribute writes keep them.
 */
#include "console/video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "console_fixture.h"

namespace tome::console {
namespace {

using platform::Adapter;
using testing::Console;

TEST(MakeAttr, PacksForegroundAndBackground) {
    // The background goes in the high nibble and the foreground in the low one: 15 on 12 gives
    // 0xCF.
    EXPECT_EQ(Video::MakeAttr(15, 1), 0x1F);
    EXPECT_EQ(Video::MakeAttr(0, 7), 0x70);
    EXPECT_EQ(Video::MakeAttr(14, 0), 0x0E);
    EXPECT_EQ(Video::MakeAttr(15, 12), 0xCF);
    // The foreground is not masked, so 17 on 0 gives 0x11, as if it were 1 on 1.
    EXPECT_EQ(Video::MakeAttr(17, 0), 0x11);  // a foreground above 15 spills over
}

TEST(RepeatChar, UsesTheLowByteAndTreatsOver80AsOne) {
    struct Case {
        int count;
        std::size_t length;
    } cases[] = {{0, 0}, {1, 1}, {80, 80}, {81, 1}, {255, 1}, {256, 0}, {256 + 5, 5}};
    for (const auto& c : cases) {
        std::string run = RepeatChar(c.count, '*');
        EXPECT_EQ(run.size(), c.length) << c.count;
        EXPECT_EQ(run.find_first_not_of('*'), std::string::npos);
    }
}

TEST(VideoInit, DecidesBufferAndSnowAvoidanceFromTheAdapter) {
    struct Case {
        Adapter adapter;
        std::uint16_t segment;
        bool snow, ega;
    } cases[] = {
        {Adapter::kVga, kColourSegment, false, true},
        {Adapter::kEga, kColourSegment, false, true},
        {Adapter::kCga, kColourSegment, true, false},
        {Adapter::kMda, kMonoSegment, false, false},
    };
    // A CGA alone turns on snow avoidance; an MDA alone uses the monochrome segment; EGA and VGA
    // count as EGA or better.
    for (const auto& c : cases) {
        Console con(c.adapter);
        EXPECT_EQ(con.video.VideoSegment, c.segment);
        EXPECT_EQ(con.video.AvoidSnow, c.snow);
        EXPECT_EQ(con.video.IsColourScreen(), c.segment == kColourSegment);
        EXPECT_EQ(con.video.IsEgaOrBetter(), c.ega);
    }
}

TEST(VideoInit, ProbesStopAtTheFirstYes) {
    // A VGA answers the first question, an EGA only the third.
    for (auto [adapter, calls] : {std::pair{Adapter::kVga, 1u}, {Adapter::kEga, 3u}}) {
        platform::HeadlessPlatform host(25, adapter);
        Video video(host.display);
        EXPECT_TRUE(video.IsEgaOrBetter());
        ASSERT_EQ(host.display.VideoCalls().size(), calls);
        EXPECT_EQ(host.display.VideoCalls()[0].service, platform::VideoService::kProbeVgaState);
    }
}

TEST(PutText, RunsOnIntoTheNextRowAndDropsWhatFallsOffTheScreen) {
    Console con;
    // From column 79, "ab" fills 79..80 and "cd" continues at columns 1..2 of row 2 with the same
    // attribute.
    con.video.PutText(79, 1, 0x1F, "abcd");
    EXPECT_EQ(con.Text(79, 1, 2), "ab");
    EXPECT_EQ(con.Text(1, 2, 2), "cd");
    EXPECT_EQ(con.host.display.AttrAt(2, 2), 0x1F);

    con.video.PutText(79, 25, 0x1F, "wxyz");  // the last two fall off the end
    EXPECT_EQ(con.Text(79, 25, 2), "wx");
    // Only cell (80, 25) of the ten-cell run is on screen. PutChars then changes its character but
    // keeps attribute 0x4E.
    con.video.PutAttrRun(80, 25, 0x4E, 10);
    con.video.PutChars(80, 25, "QRS");
    EXPECT_EQ(con.host.display.CharAt(80, 25), 'Q');
    EXPECT_EQ(con.host.display.AttrAt(80, 25), 0x4E);
    con.video.PutText(1, 0, 0x1F, "?");  // above the screen
    con.video.PutText(1, 26, 0x1F, "?");
    // Writes to rows 0 and 26 store nothing, so video memory stays at 25 rows of 80 two-byte
    // cells.
    EXPECT_EQ(con.host.display.VideoMemorySize(), 25u * 160);

    // Cells laid out as in video memory go the same way.
    const std::uint8_t cells[] = {'p', 0x2A, 'q', 0x2B, 'r', 0x2C};
    con.video.PutCells(80, 23, cells, 3);
    EXPECT_EQ(con.Text(80, 23, 1) + con.Text(1, 24, 2), "pqr");
    EXPECT_EQ(con.host.display.AttrAt(2, 24), 0x2C);
    con.video.PutCells(79, 25, cells, 3);  // the last falls off the end
    EXPECT_EQ(con.Text(79, 25, 2), "pq");
    EXPECT_EQ(con.host.display.AttrAt(80, 25), 0x2B);
    con.video.PutCells(1, 0, cells, 1);
    EXPECT_EQ(con.host.display.VideoMemorySize(), 25u * 160);
}

// A scroll of whole rows leaves the rows' bytes where they were: a run that
// goes on into the next row, a cell read back and the video memory read
// whole each find the rows in the order the screen shows them.
TEST(PutText, RunsOnIntoTheNextRowAfterAScrollOfWholeRows) {
    for (const bool insert : {false, true}) {
        SCOPED_TRACE(insert);
        Console con;
        con.FillWithPattern();
        std::vector<std::uint8_t> want = con.Screen();
        con.host.display.GotoXY(1, 3);
        if (insert)
            con.host.display.InsLine();
        else
            con.host.display.DelLine();
        // row(n) points at the first byte of row n in the expected picture, so row(26) is its end.
        const auto row = [&](int n) { return want.begin() + (n - 1) * 160; };
        if (insert)
            std::copy_backward(row(3), row(25), row(26));
        else
            std::copy(row(4), row(26), row(3));
        const auto put = [&](int col, int n, char ch, std::uint8_t attr) {
            row(n)[(col - 1) * 2] = static_cast<std::uint8_t>(ch);
            row(n)[(col - 1) * 2 + 1] = attr;
        };
        for (int col = 1; col <= 80; ++col)
            put(col, insert ? 3 : 25, ' ', con.host.display.TextAttr());
        // Into a row that lies elsewhere now, and into one that does not.
        for (const int n : {2, 24}) {
            // From column 79 the text runs on into row n+1 as the screen now shows it. For n = 24
            // in delete mode that next row is the freshly blanked one.
            con.video.PutText(79, n, 0x1F, "abcd");
            put(79, n, 'a', 0x1F);
            put(80, n, 'b', 0x1F);
            put(1, n + 1, 'c', 0x1F);
            put(2, n + 1, 'd', 0x1F);
        }
        std::uint8_t ch = 0, attr = 0;
        // OffsetOf names the cell as the screen now shows it, so it must match bytes 4 and 5 of
        // row 25 in the expected picture, that is column 3.
        con.video.ReadCellAt(con.video.OffsetOf(3, 25), ch, attr);
        EXPECT_EQ(ch, row(25)[4]);
        EXPECT_EQ(attr, row(25)[5]);
        EXPECT_EQ(con.Screen(), want);
    }
}

TEST(PutChars, KeepAttributesAndPutAttrRunKeepsCharacters) {
    Console con;
    con.video.PutText(1, 3, 0x1F, "hello");
    con.video.PutChars(2, 3, "EL");
    con.video.PutAttrRun(4, 3, 0x4E, 2);
    // A run of zero cells changes nothing, so column 1 keeps 0x1F.
    con.video.PutAttrRun(1, 3, 0x70, 0);
    EXPECT_EQ(con.Text(1, 3, 5), "hELlo");
    const std::uint8_t attrs[] = {0x1F, 0x1F, 0x1F, 0x4E, 0x4E, 0x07};
    for (int col = 1; col <= 6; ++col)
        EXPECT_EQ(con.host.display.AttrAt(col, 3), attrs[col - 1]) << col;
}

// The console's writers mark the rows they write for the host, straight or
// cell by cell as a snowy adapter is written.
TEST(PutChars, WritersMarkTheRowsTheyWrite) {
    for (const bool snow : {false, true}) {
        SCOPED_TRACE(snow ? "cell by cell" : "straight");
        Console con;
        // Each write is tried on both the straight path and the cell-by-cell path used to avoid
        // snow.
        con.video.AvoidSnow = snow;
        const std::uint8_t cells[] = {'a', 0x07, 'b', 0x07};
        const struct {
            std::function<void()> write;
            int row;
        } writes[] = {
            {[&] { con.video.PutText(1, 3, 0x1F, "hello"); }, 3},
            {[&] { con.video.PutChars(2, 5, "EL"); }, 5},
            {[&] { con.video.PutAttrRun(4, 7, 0x4E, 2); }, 7},
            {[&] { con.video.PutCells(1, 9, cells, 2); }, 9},
            {[&] { con.video.WriteCellAt(con.video.OffsetOf(6, 11), 'c', 0x07); }, 11},
        };
        for (const auto& w : writes) {
            // Change marks are cleared before each write, so only the row that write touched may
            // be marked.
            con.host.display.ForgetChanges();
            w.write();
            for (int row = 1; row <= 25; ++row)
                EXPECT_EQ(con.host.display.RowChanged(row), row == w.row) << "row " << row;
        }
    }
}

TEST(WriteText, CutsTheTextToOneScreenWidth) {
    Console con;
    // 100 characters are cut to 80. The attribute 14 on 1 is 0x1E, and row 2 stays blank.
    con.video.WriteText(1, 1, 14, 1, std::string(100, 'x'));
    EXPECT_EQ(con.host.display.RowText(1), std::string(80, 'x'));
    EXPECT_EQ(con.host.display.AttrAt(80, 1), 0x1E);
    EXPECT_EQ(con.host.display.CharAt(1, 2), ' ');
}

TEST(WriteCentred, StartsWhereTheSpareColumnsSplitWithTheOddOneRight) {
    struct Case {
        int left, right;
        std::size_t length;
        int start;
    } cases[] = {
        {1, 80, 67, 7},   {1, 80, 80, 1},   {1, 80, 79, 1},   {1, 80, 2, 40},
        {23, 64, 10, 39}, {23, 64, 42, 23}, {23, 64, 50, 23}, {1, 80, 90, 1},
    };
    // The start is left + (width - length) / 2. For example, 1..80 with length 67 has 13 spare and
    // starts at 1 + 6 = 7, and 23..64 with length 10 has 32 spare and starts at 39. Text wider
    // than the range starts at left and is cut only at 80 columns, as the count of '#' shows.
    for (const auto& c : cases) {
        Console con;
        con.video.WriteCentred(c.left, c.right, 5, 15, 1, std::string(c.length, '#'));
        const std::string row = con.host.display.RowText(5);
        const std::size_t shown = std::min<std::size_t>(c.length, 80);
        EXPECT_EQ(row.find('#'), static_cast<std::size_t>(c.start - 1))
            << c.left << ".." << c.right << " length " << c.length;
        EXPECT_EQ(std::count(row.begin(), row.end(), '#'), static_cast<long>(shown));
    }
}

TEST(Blocks, ClearRecolourAndFillStayInTheirRectangle) {
    Console con;
    con.FillWithPattern();
    const auto before = con.Screen();
    // Column 85 lies past the screen, so the clear stops at column 80 and row 3 keeps its old
    // bytes.
    con.video.ClearBlock(1, 2, 85, 2, 15, 1);  // x2 lowered to 80
    EXPECT_EQ(con.host.display.RowText(2), std::string(80, ' '));
    EXPECT_EQ(con.host.display.AttrAt(80, 2), 0x1F);
    EXPECT_EQ(con.host.display.CharAt(1, 3), before[2 * 160]);
    EXPECT_EQ(con.host.display.AttrAt(1, 3), before[2 * 160 + 1]);

    // Recolouring sets attribute 0x70 (0 on 7) and keeps characters. The fill writes character 177
    // with attribute 0x4E (14 on 4).
    con.video.RecolourBlock(3, 5, 6, 7, 0, 7);
    con.video.FillBlock(10, 10, 12, 11, 14, 4, 177);
    for (int row = 4; row <= 12; ++row) {
        for (int col = 1; col <= 14; ++col) {
            const std::size_t at = Video::CellOffset(col, row);
            const bool recoloured = col >= 3 && col <= 6 && row >= 5 && row <= 7;
            const bool filled = col >= 10 && col <= 12 && row >= 10 && row <= 11;
            EXPECT_EQ(con.host.display.CharAt(col, row), filled ? 177 : before[at])
                << col << "," << row;
            EXPECT_EQ(con.host.display.AttrAt(col, row), recoloured ? 0x70
                                                         : filled   ? 0x4E
                                                                    : before[at + 1])
                << col << "," << row;
        }
    }
    // With y1 > y2 the rectangle is empty and nothing is written.
    con.video.ClearBlock(1, 9, 5, 8, 15, 1);  // y1 > y2: nothing
    EXPECT_EQ(con.host.display.AttrAt(1, 8), before[Video::CellOffset(1, 8) + 1]);
}

// The screen as a picture of characters, one string per row from row y1.
std::vector<std::string> Picture(const Console& con, int x1, int y1, int x2, int y2) {
    // Reads x2 - x1 + 1 characters from each row, y1 to y2 inclusive.
    std::vector<std::string> rows;
    for (int y = y1; y <= y2; ++y) rows.push_back(con.Text(x1, y, x2 - x1 + 1));
    return rows;
}

TEST(DrawFrame, PutsTheStyleCharactersOnTheEdgeCellsOnly) {
    Console con;
    con.video.ClearBlock(1, 1, 80, 25, 7, 0);
    con.video.FillBlock(2, 2, 6, 4, 7, 0, '.');
    // Only the edge cells take the frame's characters and attribute 0x1F; the interior keeps its
    // dots and attribute 0x07.
    con.video.DrawFrame(1, 1, 7, 5, 15, 1, 1);
    EXPECT_EQ(Picture(con, 1, 1, 8, 6), (std::vector<std::string>{
                                            "\xDA\xC4\xC4\xC4\xC4\xC4\xBF ",
                                            "\xB3.....\xB3 ",
                                            "\xB3.....\xB3 ",
                                            "\xB3.....\xB3 ",
                                            "\xC0\xC4\xC4\xC4\xC4\xC4\xD9 ",
                                            "        ",
                                        }));
    EXPECT_EQ(con.host.display.AttrAt(4, 1), 0x1F);
    EXPECT_EQ(con.host.display.AttrAt(4, 3), 0x07);

    struct Style {
        int style;
        const char* chars;  // top-left, top-right, bottom-left, bottom-right, horizontal, vertical
    } styles[] = {
        {0, "      "},
        {2, "\xC9\xBB\xC8\xBC\xCD\xBA"},
        {3, "\xD6\xB7\xD3\xBD\xC4\xBA"},
        {4, "\xD5\xB8\xD4\xBE\xCD\xB3"},
        {42, "******"},
        {6, "\x06\x06\x06\x06\x06\x06"},
        {256 + 35, "######"},
    };
    // Style 0 draws spaces, and 2 to 4 are further box sets. A style outside these uses its low
    // byte as the one character for every edge: 42 gives '*', 6 gives byte 6, and 256 + 35 gives
    // '#'.
    for (const auto& s : styles) {
        con.video.FillBlock(1, 1, 80, 25, 7, 0, '.');
        con.video.DrawFrame(1, 1, 80, 25, 15, 1, s.style);
        const std::string c = s.chars;
        EXPECT_EQ(con.host.display.RowText(1),
                  c.substr(0, 1) + std::string(78, c[4]) + c.substr(1, 1))
            << s.style;
        EXPECT_EQ(con.host.display.RowText(25),
                  c.substr(2, 1) + std::string(78, c[4]) + c.substr(3, 1))
            << s.style;
        EXPECT_EQ(con.host.display.RowText(13),
                  c.substr(5, 1) + std::string(78, '.') + c.substr(5, 1))
            << s.style;
    }
}

TEST(DrawFrame, NarrowAndFlatFramesHaveNoMiddle) {
    Console con;
    con.video.FillBlock(1, 1, 10, 6, 7, 0, '.');
    // A frame two columns wide has only corners on its top and bottom rows and sides between them.
    // A frame two rows high has no side cells.
    con.video.DrawFrame(2, 1, 3, 4, 15, 1, 1);  // two columns: corners, then sides
    con.video.DrawFrame(5, 5, 9, 6, 15, 1, 2);  // two rows: no side cells
    EXPECT_EQ(Picture(con, 1, 1, 10, 6), (std::vector<std::string>{
                                             ".\xDA\xBF.......",
                                             ".\xB3\xB3.......",
                                             ".\xB3\xB3.......",
                                             ".\xC0\xD9.......",
                                             "....\xC9\xCD\xCD\xCD\xBB.",
                                             "....\xC8\xCD\xCD\xCD\xBC.",
                                         }));
}

TEST(DrawBox, ClearsTheRectangleAndInsetsTheFrameByAColumn) {
    Console con;
    con.FillWithPattern();
    const auto before = con.Screen();
    // The whole rectangle 8..72 by 6..20 is cleared to 0x1F. The frame is inset one column at each
    // side (9 and 71) but not in rows, and the cells around the rectangle keep their old bytes.
    con.video.DrawBox(8, 6, 72, 20, 15, 1, 1);
    for (int row = 5; row <= 21; ++row) {
        for (int col = 7; col <= 73; ++col) {
            const bool inside = col >= 8 && col <= 72 && row >= 6 && row <= 20;
            const std::size_t at = Video::CellOffset(col, row);
            if (!inside) {
                EXPECT_EQ(con.host.display.CharAt(col, row), before[at]) << col << "," << row;
                EXPECT_EQ(con.host.display.AttrAt(col, row), before[at + 1]) << col << "," << row;
                continue;
            }
            EXPECT_EQ(con.host.display.AttrAt(col, row), 0x1F);
            std::uint8_t expect = ' ';
            const bool top = row == 6, bottom = row == 20;
            if (col == 9) expect = top ? 218 : bottom ? 192 : 179;
            if (col == 71) expect = top ? 191 : bottom ? 217 : 179;
            if (col > 9 && col < 71 && (top || bottom)) expect = 196;
            EXPECT_EQ(con.host.display.CharAt(col, row), expect) << col << "," << row;
        }
    }
}

// Reads of the CGA status register for one access, for a sequence of
// register values: a vertical retrace goes at once, a horizontal retrace
// under way is waited out, and then the start of the next one is awaited.
TEST(SnowAvoidance, WaitsForARetraceBeforeEachAccess) {
    struct Case {
        std::vector<std::uint8_t> status;
        int reads;  // for the first access
    } cases[] = {
        {{0x08}, 1},
        {{0x09}, 1},
        {{0x00, 0x00, 0x01, 0x08}, 3},
        {{0x01, 0x01, 0x00, 0x01, 0x08}, 4},
        {{0x00, 0x08, 0x08, 0x01, 0x08}, 4},  // once drawing, only bit 0 ends the wait
    };
    for (const auto& c : cases) {
        Console con(Adapter::kCga);
        // Each read takes the next value from the sequence. For example, 0x00, 0x00, 0x01 shows
        // drawing twice and then the start of a horizontal retrace, so the access comes after
        // three reads.
        con.host.display.SetCgaStatusSequence(c.status);
        con.video.PutText(1, 1, 0x1F, "A");
        EXPECT_EQ(con.CgaStatusReads(), c.reads);
        EXPECT_EQ(con.host.display.CharAt(1, 1), 'A');
    }
}

TEST(SnowAvoidance, OneWaitPerCellOrByteAndNoneOffACga) {
    // Operation → number of single accesses it makes.
    struct Op {
        const char* name;
        void (*run)(Console&);
        int accesses;
    } ops[] = {
        {"PutText", [](Console& c) { c.video.PutText(1, 1, 0x1F, "abc"); }, 3},
        {"PutChars", [](Console& c) { c.video.PutChars(1, 1, "abcd"); }, 4},
        {"PutAttrRun", [](Console& c) { c.video.PutAttrRun(1, 1, 0x1F, 5); }, 5},
        {"PutCells",
         [](Console& c) {
             const std::uint8_t cells[] = {'a', 0x1F, 'b', 0x1F};
             c.video.PutCells(1, 1, cells, 2);
         },
         2},
        {"DrawBox", [](Console& c) { c.video.DrawBox(1, 1, 4, 3, 15, 1, 1); }, 12 + 6},
        {"SaveBlock",
         [](Console& c) {
             std::uint8_t buf[12];
             // A 3-by-2 block is 6 cells; the buffer holds 6 cells of 2 bytes.
             c.regions.SaveBlock(1, 1, 3, 2, buf);
         },
         6},
        {"RestoreBlock",
         [](Console& c) {
             std::uint8_t buf[12] = {};
             c.regions.RestoreBlock(1, 1, 2, 3, buf);
         },
         6},
        {"ReadCharAt", [](Console& c) { c.regions.ReadCharAt(5, 5); }, 1},
    };
    for (const auto& op : ops) {
        Console cga(Adapter::kCga);
        op.run(cga);
        EXPECT_EQ(cga.CgaStatusReads(), op.accesses) << op.name;
        Console vga(Adapter::kVga);
        op.run(vga);
        // Off a CGA, no access waits for a retrace.
        EXPECT_EQ(vga.CgaStatusReads(), 0) << op.name;
    }
}

// The row's cells from `col` as UTF-8, a '|' after each, '~' for a tail.
std::string Utf8Cells(const Console& con, int col, int row, int count) {
    std::string cells;
    for (int c = col; c < col + count; ++c) {
        const platform::Glyph* glyph = con.host.display.GlyphAt(c, row);
        // The glyph may be null, so '~' is shown only for a known tail, the second cell of a wide
        // cluster.
        cells += glyph && glyph->kind == platform::GlyphKind::kTail
                     ? "~"
                     : con.host.display.CellText(c, row);
        cells += '|';
    }
    return cells;
}

TEST(PutUtf8, WritesWholeClustersWithinTheField) {
    struct Case {
        int col;
        const char* text;
        int max_columns;
        int written;
        std::string cells;  // cells col-1 .. col+4
    } cases[] = {
        {5, "ab", 10, 2, ".|a|b|.|.|.|"},
        {5, "e\u0301t\u00E9", 10, 3, ".|e\u0301|t|\u00E9|.|.|"},
        {5, "\u65E5\u672C", 10, 4, ".|\u65E5|~|\u672C|~|.|"},
        // A wide cluster that would cross the field's end is left out and
        // the rest of the field keeps what it had.
        {5, "a\u65E5b", 2, 1, ".|a|.|.|.|.|"},
        {5, "\u0416\U0001F600", 3, 3, ".|\u0416|\U0001F600|~|.|.|"},
        {5, "abcdef", 3, 3, ".|a|b|c|.|.|"},
        // The screen's last column ends every field.
        {79, "a\u65E5", 10, 1, ".|a|.|"},
        // Controls and lone marks take no column and are not written.
        {5, "a\tb\u0301", 10, 2, ".|a|b\u0301|.|.|.|"},
        {5, "", 10, 0, ".|.|.|.|.|.|"},
    };
    for (const auto& c : cases) {
        Console con;
        con.video.PutText(1, 3, 0x07, std::string(80, '.'));
        // PutUtf8 returns the columns written. For "a" followed by a wide character with
        // max_columns 2, 'a' takes one column and the wide one would need two more, so it and the
        // rest are left out and 1 is returned.
        EXPECT_EQ(con.video.PutUtf8(c.col, 3, 0x1E, c.text, c.max_columns), c.written) << c.text;
        // Near the right edge fewer cells exist: for column 79 the count is min(6, 80 - 79 + 2) =
        // 3, the cells 78..80.
        const int count = std::min(6, platform::kScreenColumns - c.col + 2);
        EXPECT_EQ(Utf8Cells(con, c.col - 1, 3, count), c.cells) << c.text;
        // Column col takes the new attribute only when something was written.
        EXPECT_EQ(con.host.display.AttrAt(c.col, 3), c.written > 0 ? 0x1E : 0x07) << c.text;
    }
}

// Every write of characters clears the clusters under it and blanks the
// other half of a wide one it cuts; a write of attributes keeps them.
TEST(PutUtf8, ByteWritesOverClustersClearThem) {
    struct Case {
        const char* what;
        std::function<void(Video&)> write;
        std::string cells;  // cells 4 to 8 of row 2
    } cases[] = {
        {"PutText", [](Video& v) { v.PutText(6, 2, 0x07, "x"); }, "\u0416| |x|\u65E5|~|"},
        {"PutChars", [](Video& v) { v.PutChars(7, 2, "x"); }, "\u0416|\u65E5|~|x| |"},
        {"PutCells",
         [](Video& v) {
             const std::uint8_t cells[] = {'x', 7, 'y', 7};
             v.PutCells(4, 2, cells, 2);
         },
         "x|y| |\u65E5|~|"},
        {"WriteCellAt", [](Video& v) { v.WriteCellAt(Video::CellOffset(4, 2), 'x', 7); },
         "x|\u65E5|~|\u65E5|~|"},
        {"FillBlock", [](Video& v) { v.FillBlock(1, 1, 5, 3, 7, 0, 'x'); }, "x|x| |\u65E5|~|"},
        {"PutAttrRun", [](Video& v) { v.PutAttrRun(1, 2, 0x70, 10); }, "\u0416|\u65E5|~|\u65E5|~|"},
    };
    for (Adapter adapter : {Adapter::kVga, Adapter::kCga}) {
        for (const auto& c : cases) {
            Console con(adapter);
            // The row starts with a narrow cluster at 4 and wide clusters at 5-6 and 7-8.
            con.video.PutUtf8(4, 2, 0x07, "\u0416\u65E5\u65E5", 5);
            // Where a byte write cuts a wide cluster, the other half becomes a blank. For example,
            // PutText at 6 leaves a blank at 5, and PutCells over 4-5 leaves a blank at 6.
            // PutAttrRun changes attributes only, so every cluster stays.
            c.write(con.video);
            EXPECT_EQ(Utf8Cells(con, 4, 2, 5), c.cells) << c.what;
        }
    }
}

}  // namespace
}  // namespace tome::console
