// The glyph plane beside the display's bytes: cells that hold any grapheme
// cluster, wide ones taking two, kept right by every write and scroll.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/platform.h"

namespace tome::platform {
namespace {

// The row's cells as UTF-8 with a '|' after each, tails shown as '~', from
// `col` on for `count` cells.
std::string Cells(const Display& display, int col, int row, int count) {
    std::string cells;
    for (int c = col; c < col + count; ++c) {
        const Glyph* glyph = display.GlyphAt(c, row);
        cells += glyph && glyph->kind == GlyphKind::kTail ? "~" : display.CellText(c, row);
        cells += '|';
    }
    return cells;
}

TEST(GlyphPlane, AClusterTakesItsWidthAndLeavesAStandInByte) {
    struct Case {
        const char* cluster;
        bool glyph;         // held on the plane, not by the byte alone
        std::string shown;  // cells 10 and 11 afterwards
        std::uint8_t byte;  // the byte of cell 10
    } cases[] = {
        {"A", false, "A|.|", 'A'},
        {"\u00E9", false, "\u00E9|.|", 130},  // é has a code page 437 byte
        {"e\u0301", true, "e\u0301|.|", 'e'},
        {"\u0416", true, "\u0416|.|", 254},  // Ж
        {"\u65E5", true, "\u65E5|~|", 254},  // 日, wide
        {"\U0001F600", true, "\U0001F600|~|", 254},
        {"\u2764\uFE0F", true, "\u2764\uFE0F|~|", 254},  // shown as emoji: wide
        {"\xFF", true, "\uFFFD|.|", 254},                // malformed: U+FFFD
    };
    for (const auto& c : cases) {
        HeadlessPlatform host;
        host.display.WriteText(std::string(12, '.'));
        host.display.PutCluster(10, 1, c.cluster, 0x1E);
        EXPECT_EQ(Cells(host.display, 10, 1, 2), c.shown) << c.cluster;
        EXPECT_EQ(host.display.GlyphAt(10, 1) != nullptr, c.glyph) << c.cluster;
        EXPECT_EQ(host.display.RowHasGlyphs(1), c.glyph) << c.cluster;
        EXPECT_EQ(host.display.CharAt(10, 1), c.byte) << c.cluster;
        EXPECT_EQ(host.display.AttrAt(10, 1), 0x1E) << c.cluster;
        EXPECT_EQ(host.display.RowUtf8(1).substr(0, 9), ".........") << c.cluster;
    }
}

TEST(GlyphPlane, AWideClusterNeverCrossesTheLastColumn) {
    HeadlessPlatform host;
    host.display.PutCluster(80, 2, "\u65E5", 0x07);
    EXPECT_EQ(host.display.CellText(80, 2), " ");
    EXPECT_FALSE(host.display.RowHasGlyphs(2));
    host.display.PutCluster(79, 2, "\u65E5", 0x07);
    EXPECT_EQ(Cells(host.display, 78, 2, 3), " |\u65E5|~|");
    EXPECT_EQ(host.display.RowUtf8(2), std::string(78, ' ') + "\u65E5");
}

// Writing bytes over a cluster or either half of a wide one clears it; the
// other half of a wide one becomes a blank.
TEST(GlyphPlane, ByteWritesClearClustersAndBlankBrokenHalves) {
    struct Case {
        const char* what;
        int col, row;       // where one byte 'x' goes
        std::string after;  // cells 4 to 9 of row 1
    } cases[] = {
        {"over a lead", 5, 1, "\u0416|x| |\u65E5|~|.|"},
        {"over a tail", 6, 1, "\u0416| |x|\u65E5|~|.|"},
        {"over a narrow cluster", 4, 1, "x|\u65E5|~|\u65E5|~|.|"},
        {"beside them", 9, 1, "\u0416|\u65E5|~|\u65E5|~|x|"},
        {"on another row", 5, 2, "\u0416|\u65E5|~|\u65E5|~|.|"},
    };
    for (const auto& c : cases) {
        HeadlessPlatform host;
        host.display.WriteText(std::string(10, '.'));
        host.display.PutCluster(4, 1, "\u0416", 0x07);
        host.display.PutCluster(5, 1, "\u65E5", 0x07);
        host.display.PutCluster(7, 1, "\u65E5", 0x07);
        host.display.GotoXY(c.col, c.row);
        host.display.WriteText("x");
        EXPECT_EQ(Cells(host.display, 4, 1, 6), c.after) << c.what;
    }
    // A cluster put over half of a wide one breaks it in the same way.
    HeadlessPlatform host;
    host.display.PutCluster(5, 1, "\u65E5", 0x07);
    host.display.PutCluster(7, 1, "\u65E5", 0x07);
    host.display.PutCluster(6, 1, "\u4E2D", 0x07);
    EXPECT_EQ(Cells(host.display, 5, 1, 4), " |\u4E2D|~| |");
    host.display.ClrScr();
    EXPECT_FALSE(host.display.RowHasGlyphs(1));
    EXPECT_EQ(host.display.RowUtf8(1), std::string(80, ' '));
}

TEST(GlyphPlane, ScrollsMoveTheGlyphsWithTheBytes) {
    HeadlessPlatform host;
    for (int row = 1; row <= 5; ++row) {
        host.display.PutCluster(1, row, "\u0416", 0x07);
        host.display.PutCluster(9, row, "\u65E5", 0x07);  // straddles a window's edge
        host.display.PutCluster(20, row, "\u65E5", 0x07);
    }
    host.display.GotoXY(1, 2);
    host.display.DelLine();  // the screen's whole width: rows 3.. move up
    EXPECT_EQ(Cells(host.display, 1, 2, 1), "\u0416|");
    EXPECT_EQ(Cells(host.display, 20, 4, 2), "\u65E5|~|");
    EXPECT_EQ(host.display.RowUtf8(5), std::string(80, ' '));
    EXPECT_FALSE(host.display.RowHasGlyphs(5));

    // A window from column 10 takes the tail of the cluster at 9 and not
    // its lead: both become blanks; the cluster at 20 moves down.
    host.display.SetWindow(10, 1, 40, 4);
    host.display.GotoXY(1, 1);
    host.display.InsLine();
    EXPECT_EQ(Cells(host.display, 8, 1, 3), " | | |");
    EXPECT_EQ(Cells(host.display, 8, 2, 3), " | | |");
    EXPECT_EQ(Cells(host.display, 19, 1, 3), " | | |");
    EXPECT_EQ(Cells(host.display, 19, 2, 3), " |\u65E5|~|");
    EXPECT_EQ(Cells(host.display, 1, 2, 1), "\u0416|");  // outside the window
    EXPECT_EQ(Cells(host.display, 8, 5, 3), " | | |");
}

// A host that drew a row knows it unchanged by its bytes and its stamp:
// two CJK characters have the same stand-in byte.
TEST(GlyphPlane, AStampChangesWithTheRowsClustersAndGoesWithThemInAScroll) {
    HeadlessPlatform host;
    Display& display = host.display;
    EXPECT_EQ(display.GlyphStamp(3), 0u);
    display.PutCluster(1, 3, "\u65E5", 0x07);
    const std::string bytes = display.RowText(3);
    const std::uint64_t first = display.GlyphStamp(3);
    display.PutCluster(1, 3, "\u6708", 0x07);
    const std::uint64_t second = display.GlyphStamp(3);
    EXPECT_EQ(display.RowText(3), bytes);
    EXPECT_NE(second, first);
    EXPECT_EQ(display.GlyphStamp(4), 0u);

    display.GotoXY(1, 2);
    display.DelLine();  // rows 3.. move up a row, the stamps with them
    EXPECT_EQ(display.GlyphStamp(2), second);
    display.SetWindow(1, 1, 40, 25);
    display.GotoXY(1, 1);
    display.InsLine();  // part of the width: every row of the window changes
    EXPECT_NE(display.GlyphStamp(3), second);
    const std::uint64_t moved = display.GlyphStamp(3);
    display.GotoXY(1, 3);
    display.WriteText("x");  // a byte over the cluster
    EXPECT_NE(display.GlyphStamp(3), moved);
}

// A row's clusters put together, the characters of those that are one
// given, land as they do put one by one, whatever the row held before: a
// cluster, half of a wide one, a link, or nothing; a wide one at the last
// column stays a blank.
TEST(GlyphPlane, ARowsClustersPutTogetherLandAsOneByOne) {
    const std::vector<ClusterCell> clusters = {
        {3, 0x1E, "\u0416", 1, U'\u0416'},         {5, 0x1E, "\u65E5", 2, U'\u65E5'},
        {7, 0x1E, "\u00E9", 1, U'\u00E9'},         {8, 0x1E, "e\u0301", 1},
        {9, 0x70, "\U0001F600", 2, U'\U0001F600'}, {80, 0x1E, "\u65E5", 2, U'\u65E5'},
    };
    const struct Case {
        const char* before;
        void (*make)(Display&);
    } cases[] = {
        {"cleared cells", [](Display&) {}},
        {"clusters there", [](Display& d) { d.PutCluster(4, 1, "\u6708", 0x07); }},
        {"a wide one on the last cells", [](Display& d) { d.PutCluster(9, 1, "\u0416", 0x07); }},
        {"a link", [](Display& d) { d.SetLink(2, 1, 4, "https://example.org/"); }},
    };
    for (const Case& c : cases) {
        HeadlessPlatform together, one_by_one;
        c.make(together.display);
        c.make(one_by_one.display);
        const std::uint64_t stamp = together.display.GlyphStamp(1);
        together.display.ForgetChanges();
        together.display.PutClusters(1, clusters.data(), clusters.size());
        for (const ClusterCell& cell : clusters)
            one_by_one.display.PutCluster(cell.col, 1, cell.cluster, cell.attr, cell.width);
        EXPECT_EQ(Cells(together.display, 1, 1, 80), Cells(one_by_one.display, 1, 1, 80))
            << c.before;
        for (int col = 1; col <= 80; ++col) {
            EXPECT_EQ(together.display.CharAt(col, 1), one_by_one.display.CharAt(col, 1))
                << c.before << " " << col;
            EXPECT_EQ(together.display.AttrAt(col, 1), one_by_one.display.AttrAt(col, 1))
                << c.before << " " << col;
            EXPECT_EQ(together.display.LinkAt(col, 1), one_by_one.display.LinkAt(col, 1))
                << c.before << " " << col;
        }
        EXPECT_NE(together.display.GlyphStamp(1), stamp) << c.before;
        EXPECT_TRUE(together.display.RowChanged(1)) << c.before;
    }
}

// Clusters of several characters are kept apart from the cells, each
// once: thousands of them put one after another over the same cells leave
// those on the screen as they were put, and two cells with the same one
// show it both.
TEST(GlyphPlane, ManyClustersOfSeveralCharactersKeepTheirText) {
    HeadlessPlatform host;
    Display& display = host.display;
    auto cluster = [](int n) {
        std::string text = "e";
        for (int bit = 0; bit < 12; ++bit) text += (n >> bit & 1) != 0 ? "\u0301" : "\u0300";
        return text;
    };
    display.PutCluster(1, 1, cluster(7), 0x07);
    display.PutCluster(80, 25, cluster(7), 0x07);
    for (int n = 0; n < 3000; ++n)
        display.PutCluster(2 + n % 40, 1 + n / 40 % 24, cluster(n), 0x07);
    for (int n = 3000 - 40 * 24; n < 3000; ++n)
        ASSERT_EQ(display.CellText(2 + n % 40, 1 + n / 40 % 24), cluster(n)) << n;
    EXPECT_EQ(display.CellText(1, 1), cluster(7));
    EXPECT_EQ(display.CellText(80, 25), cluster(7));
}

TEST(GlyphPlane, AResizeKeepsTheGlyphsOfTheRowsItKeeps) {
    HeadlessPlatform host;
    host.display.PutCluster(3, 2, "\u65E5", 0x07);
    host.display.PutCluster(3, 20, "\u65E5", 0x07);
    host.display.Resize(10);
    EXPECT_EQ(host.display.CellText(3, 2), "\u65E5");
    host.display.Resize(30);
    EXPECT_EQ(host.display.CellText(3, 2), "\u65E5");
    EXPECT_FALSE(host.display.RowHasGlyphs(20));
    EXPECT_EQ(host.display.CellText(3, 20), " ");
}

}  // namespace
}  // namespace tome::platform
