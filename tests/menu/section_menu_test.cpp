// The section menu: layouts, the movement table, colours and side bars, the
// banner, and how the menu ends.
#include "menu/section_menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "viewer/viewer_rig.h"

namespace tome::testing {
namespace {

namespace scan = console::scan;

// The reader assembles the section menu in, as the program has it.
using MenuRig = ViewerRig;

// n sections of three lines each, titled "Section 01...", width characters wide.
ImageBuilder Sections(int n, int width = 12) {
    // Each title is "Section NN" resized to width: padded with dots, or cut when width is under
    // ten. For example, width 12 gives "Section 01..".
    ImageBuilder b;
    for (int i = 1; i <= n; ++i) {
        char title[32];
        std::snprintf(title, sizeof title, "Section %02d", i);
        std::string padded = title;
        padded.resize(static_cast<std::size_t>(width), '.');
        b.Section(padded).Lines(3);
    }
    return b;
}

// Starts the reader on its section menu and keeps the menu's rows from
// before Esc leaves it.
std::vector<std::string> StartOnTheMenu(MenuRig& rig) {
    std::vector<std::string> rows;
    // Only the first idle records the screen. It takes rows 1 to 25, queues Esc and clears itself,
    // so later idles add nothing to rows.
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        for (int r = 1; r <= 25; ++r) rows.push_back(host.display.RowText(r));
        host.keys.PushKey(console::kKeyEsc);
        host.on_idle = nullptr;
    };
    EXPECT_TRUE(rig.Start());
    rig.host.on_idle = nullptr;
    return rows;
}

// A column's items are consecutive and stand on consecutive rows from first_row; counts and starts
// list the columns from left to right.
struct LayoutCase {
    int n, width, columns;
    std::vector<int> counts;  // items per column
    int first_row;            // of every column
    std::vector<int> starts;  // start column of each column
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Walks items 1 to n, taking each run of items with the same start column as one column and
// checking that its rows count up from first_row. A column split into two runs would show up as an
// extra count.
TEST_P(LayoutTest, PlacesEveryItem) {
    const LayoutCase& c = GetParam();
    const menu::MenuLayout layout = menu::WorkOutLayout(c.n, c.width);
    EXPECT_EQ(layout.columns, c.columns);
    std::vector<int> counts, starts;
    int k = 1;
    while (k <= c.n) {
        const int x = layout.ItemColumn(k);
        starts.push_back(x);
        int count = 0;
        for (; k <= c.n && layout.ItemColumn(k) == x; ++k, ++count)
            EXPECT_EQ(layout.ItemRow(k), c.first_row + count) << "item " << k;
        counts.push_back(count);
    }
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(starts, c.starts);
}

// Up to 16 items take one column, 17 to 32 take two, and more take three. Earlier columns take the
// extra items, as in 34 = 12 + 11 + 11. Two columns start at 21 - w/2 and 61 - w/2, giving 16 and
// 56 for width 10 and 1 and 41 for width 40. Three columns of 22 start 24 apart, at 6, 30 and 54.
INSTANTIATE_TEST_SUITE_P(Sections, LayoutTest,
                         ::testing::Values(LayoutCase{2, 10, 1, {2}, 13, {36}},
                                           LayoutCase{8, 10, 1, {8}, 10, {36}},
                                           LayoutCase{16, 11, 1, {16}, 8, {36}},
                                           LayoutCase{17, 10, 2, {9, 8}, 11, {16, 56}},
                                           LayoutCase{31, 10, 2, {16, 15}, 8, {16, 56}},
                                           LayoutCase{32, 40, 2, {16, 16}, 8, {1, 41}},
                                           LayoutCase{33, 22, 3, {11, 11, 11}, 10, {6, 30, 54}},
                                           LayoutCase{34, 22, 3, {12, 11, 11}, 9, {6, 30, 54}},
                                           LayoutCase{56, 22, 3, {19, 19, 18}, 6, {6, 30, 54}}),
                         [](const auto& info) { return "N" + std::to_string(info.param.n); });

TEST(SectionMenuTest, ThreeColumnsCutLongTitlesForTheRestOfTheRun) {
    // 33 titles of 30 need three columns, which cut every title to 22; End and then Enter open
    // section 33.
    MenuRig rig(Sections(33, 30));
    rig.host.keys.PushExtended(scan::kEnd);
    rig.host.keys.PushKey(console::kKeyEnter);
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.viewer.titleWidth, 22);
    // The cut is made in the image itself, so the titles read back are 22 long from here on.
    EXPECT_EQ(rig.image.sectionTitles(1), "Section 01" + std::string(12, '.'));
    EXPECT_EQ(rig.image.sectionTitles(33), "Section 33" + std::string(12, '.'));

    // Opened again: the same three columns of 11 on rows 10 to 20.
    rig.host.keys.PushKey('M');
    std::vector<std::string> rows;
    // This hook is never cleared, so the rows.empty() check limits it to one capture and later
    // idles return at once.
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        if (!rows.empty()) return;
        for (int r = 1; r <= 25; ++r) rows.push_back(host.display.RowText(r));
        host.keys.PushKey(console::kKeyEsc);
    };
    EXPECT_FALSE(rig.Loop());
    ASSERT_EQ(rows.size(), 25u);
    // Row 10 holds item 1 at column 6 and item 12 at column 30, since the first column holds 11.
    // Item 33 ends the third column on row 20, and row 21 is blank.
    EXPECT_EQ(rows[9].substr(5, 22), "Section 01" + std::string(12, '.'));
    EXPECT_EQ(rows[9].substr(29, 22), "Section 12" + std::string(12, '.'));
    EXPECT_EQ(rows[19].substr(53, 22), "Section 33" + std::string(12, '.'));
    EXPECT_EQ(rows[20].substr(5, 22), std::string(22, ' '));
    // The title bar shows the cut title of the section in view.
    EXPECT_NE(rig.Row(1).find("\x15-Section 33............"), std::string::npos);
}

// Two columns of titles up to 38 wide keep the frame and a gap between
// them; wider ones are cut to 38, as three columns cut theirs.
TEST(SectionMenuTest, TwoColumnsCutTitlesThatWouldCoverTheFrame) {
    // kept is the title width expected once the menu has laid itself out.
    struct Case {
        int n, width, kept;
    };
    for (const Case& c : {Case{17, 37, 37}, Case{32, 38, 38}, Case{17, 39, 38}, Case{32, 40, 38},
                          Case{16, 40, 40}}) {
        SCOPED_TRACE(std::to_string(c.n) + " sections of " + std::to_string(c.width));
        MenuRig rig(Sections(c.n, c.width));
        const std::vector<std::string> rows = StartOnTheMenu(rig);
        EXPECT_EQ(rig.viewer.titleWidth, c.kept);
        EXPECT_EQ(rig.image.sectionTitles(c.n).size(), static_cast<std::size_t>(c.kept));
        if (c.n <= 16) continue;  // one column, never cut
        // Each title is centred on column 21 or 61. For example, kept 38 gives starts 2 and 42,
        // leaving 42 - 2 - 38 = 2 blank cells between the columns, while kept 37 gives 3 and 43.
        const int x1 = 21 - c.kept / 2, x2 = 61 - c.kept / 2;
        const std::string cut = std::string("Section 01........................................")
                                    .substr(0, static_cast<std::size_t>(c.kept));
        ASSERT_EQ(rows.size(), 25u);
        // rows is 0-based while ItemRow counts from 1.
        const std::string& row = rows[menu::WorkOutLayout(c.n, c.kept).ItemRow(1) - 1];
        EXPECT_EQ(row.substr(0, 1), "\xb3");  // the frame's sides stay
        EXPECT_EQ(row.substr(79, 1), "\xb3");
        EXPECT_EQ(row.substr(static_cast<std::size_t>(x1 - 1), cut.size()), cut);
        EXPECT_EQ(row.substr(static_cast<std::size_t>(x1 - 1 + c.kept),
                             static_cast<std::size_t>(x2 - x1 - c.kept)),
                  std::string(static_cast<std::size_t>(x2 - x1 - c.kept), ' '));
    }
}

// A key as the keyboard delivers it.
struct Key {
    bool extended;
    std::uint8_t code;
};

// The keys are pressed from item from; to is the item expected to be highlighted after them.
struct MoveCase {
    const char* name;
    int n, from;
    std::vector<Key> keys;
    int to;
};

class MovementTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MovementTest, MovesTheHighlight) {
    const MoveCase& c = GetParam();
    MenuRig rig(Sections(c.n));
    // The starting item is written straight into the menu's state before Start.
    rig.reader.section_menu.MenuSelection = static_cast<std::uint8_t>(c.from);
    for (const Key& k : c.keys)
        k.extended ? rig.host.keys.PushExtended(k.code) : rig.host.keys.PushKey(k.code);
    std::vector<int> highlighted;
    // The highlight is found by attribute 0x30 on each item's first cell, so a highlight left
    // behind on an old item would show as a second entry.
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        // Width 12 matches the titles that Sections() builds by default.
        const menu::MenuLayout layout = menu::WorkOutLayout(c.n, 12);
        for (int k = 1; k <= c.n; ++k)
            if (host.display.AttrAt(layout.ItemColumn(k), layout.ItemRow(k)) == 0x30)
                highlighted.push_back(k);
        host.keys.PushKey(console::kKeyEsc);
        host.on_idle = nullptr;
    };
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.reader.section_menu.MenuSelection, c.to);
    EXPECT_EQ(highlighted, std::vector<int>{c.to});
}

constexpr Key kUp{true, scan::kUp}, kDown{true, scan::kDown}, kLeft{true, scan::kLeft},
    kRight{true, scan::kRight}, kHome{true, scan::kHome}, kEnd{true, scan::kEnd};

// With 34 items the columns hold 1-12, 13-23 and 24-34. So Left from 24 gives 13, and Right from
// 30, on row 7 of column 3, wraps to 7. Where no item stands beside, the move lands on the last
// item, as it does from 9 of 17. Up and Down wrap at the ends, and the other keys listed move
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, MovementTest,
    ::testing::Values(
        MoveCase{"RightFromLastRowOfColumn1", 34, 12, {kRight}, 24},
        MoveCase{"LeftFromColumn1WrapsToColumn3AtMostN", 34, 12, {kLeft}, 34},
        MoveCase{"RightFromColumn2", 34, 13, {kRight}, 24},
        MoveCase{"RightFromColumn2AtMostN", 56, 38, {kRight}, 56},
        MoveCase{"LeftFromColumn2", 34, 20, {kLeft}, 8},
        MoveCase{"LeftFromColumn3", 34, 24, {kLeft}, 13},
        MoveCase{"RightFromColumn3WrapsToColumn1", 34, 30, {kRight}, 7},
        MoveCase{"TwoColumnsLeftWithoutNeighbour", 17, 9, {kLeft}, 17},
        MoveCase{"TwoColumnsRightWithoutNeighbour", 17, 9, {kRight}, 17},
        MoveCase{"TwoColumnsBackFromColumn2", 17, 12, {kRight}, 3},
        MoveCase{"OneColumnNoSidewaysMove", 5, 3, {kLeft, kRight}, 3},
        MoveCase{"UpFromFirstWraps", 17, 1, {kUp}, 17},
        MoveCase{"DownFromLastWraps", 17, 17, {kDown}, 1},
        MoveCase{"EndThenUp", 17, 5, {kEnd, kUp}, 16}, MoveCase{"Home", 17, 5, {kHome}, 1},
        MoveCase{"AltF1ActsAsUp", 17, 5, {{true, scan::kAltF1}}, 4},
        MoveCase{"CtrlF10ActsAsHome", 17, 5, {{true, scan::kCtrlF10}}, 1},
        MoveCase{"OtherKeysStay",
                 17,
                 5,
                 {{true, scan::kPgUp}, {true, scan::kPgDn}, {false, 'H'}, {false, 'P'}, {true, 59}},
                 5}),
    [](const auto& info) { return std::string(info.param.name); });

// More sections than the three columns hold: a page of 20 rows in three
// columns at a time, PgUp and PgDn a page, Left and Right a column, neither
// wrapping; the page with the highlight is the one shown.
struct PagedCase {
    // to is the item expected to be highlighted after the keys, and page is the N expected in
    // "page N of 3".
    const char* name;
    int from;
    std::vector<Key> keys;
    int to, page;
};

class PagedMenuTest : public ::testing::TestWithParam<PagedCase> {};

TEST_P(PagedMenuTest, ShowsThePageOfTheHighlight) {
    const PagedCase& c = GetParam();
    // 130 items, at 60 to a page of three 20-row columns, make three pages: 1-60, 61-120 and
    // 121-130.
    constexpr int kSections = 130;
    MenuRig rig(Sections(kSections).Large());
    rig.reader.section_menu.MenuSelection = c.from;
    // Every key in these cases is extended, so all are pushed as extended keys.
    for (const Key& k : c.keys) rig.host.keys.PushExtended(k.code);
    std::vector<int> highlighted;
    std::string indicator, item;
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        // No banner: the items stand on rows 3 to 22; titles are 22 wide.
        const menu::MenuLayout layout = menu::WorkOutPagedLayout(kSections, 22, 3, 22, c.to);
        // Only items on the page shown are scanned, from top to the end of the page or the last
        // item, whichever comes first.
        for (int k = layout.top; k < layout.top + layout.PerPage() && k <= kSections; ++k)
            if (host.display.AttrAt(layout.ItemColumn(k), layout.ItemRow(k)) == 0x30)
                highlighted.push_back(k);
        indicator = host.display.RowText(24);
        // These are the 22 cells at the item's place; a 12-character title must be followed by ten
        // blanks.
        item = host.display.RowText(layout.ItemRow(c.to))
                   .substr(static_cast<std::size_t>(layout.ItemColumn(c.to) - 1), 22);
        host.keys.PushKey(console::kKeyEsc);
        host.on_idle = nullptr;
    };
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.reader.section_menu.MenuSelection, c.to);
    EXPECT_EQ(highlighted, std::vector<int>{c.to});
    char title[32];
    std::snprintf(title, sizeof title, "Section %02d", c.to);
    std::string shown = title;
    shown.resize(12, '.');  // as Sections() makes them, then padded to the page's 22
    EXPECT_EQ(item, shown + std::string(10, ' '));
    EXPECT_NE(indicator.find("PgUp/PgDn: page " + std::to_string(c.page) + " of 3"),
              std::string::npos)
        << indicator;
}

constexpr Key kPgUp{true, scan::kPgUp}, kPgDn{true, scan::kPgDn};

// PgDn and PgUp move by 60 items, so 5 goes to 65 and back. From 105, PgDn stops at 130, and from
// 5, PgUp stops at 1. Right moves by 20, one column, and from 45 crosses to 65 on page 2. Left
// from 10 stops at 1 rather than wrapping.
INSTANTIATE_TEST_SUITE_P(Keys, PagedMenuTest,
                         ::testing::Values(PagedCase{"FirstPage", 7, {}, 7, 1},
                                           PagedCase{"PgDnGoesAPage", 5, {kPgDn}, 65, 2},
                                           PagedCase{"PgDnStopsAtTheLast", 105, {kPgDn}, 130, 3},
                                           PagedCase{"PgUpGoesBack", 65, {kPgUp}, 5, 1},
                                           PagedCase{"PgUpStopsAtTheFirst", 5, {kPgUp}, 1, 1},
                                           PagedCase{
                                               "DownCrossesToTheNextPage", 60, {kDown}, 61, 2},
                                           PagedCase{"UpFromTheFirstWraps", 1, {kUp}, 130, 3},
                                           PagedCase{"RightGoesAColumn", 1, {kRight}, 21, 1},
                                           PagedCase{"RightCrossesThePage", 45, {kRight}, 65, 2},
                                           PagedCase{"LeftStopsAtTheFirst", 10, {kLeft}, 1, 1},
                                           PagedCase{"EndThenHome", 30, {kEnd, kHome}, 1, 1},
                                           PagedCase{"End", 30, {kEnd}, 130, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// style is given to the manual. screen and highlight are the attributes expected on the frame and
// on item 1, and stored is what MenuStyle() must return after the run.
struct StyleCase {
    const char* name;
    std::uint8_t style;
    platform::Adapter adapter;
    std::uint8_t screen, highlight;
    std::uint8_t shade;  // 0: graded bars
    std::uint8_t stored;
};

class StyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(StyleTest, ColoursAndSideBars) {
    const StyleCase& c = GetParam();
    MenuRig rig(Sections(3).TitlePage("A Manual").Style(c.style), 25, c.adapter);
    std::string banner_top;
    std::uint8_t screen = 0, highlight = 0, title_line = 0;
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        banner_top = host.display.RowText(1);
        screen = host.display.AttrAt(1, 1);
        highlight = host.display.AttrAt(35, 13);  // item 1 of three titles 12 wide
        title_line = host.display.AttrAt(37, 2);
        host.keys.PushKey(console::kKeyEsc);
        host.on_idle = nullptr;
    };
    ASSERT_TRUE(rig.Start());
    std::string left, right;
    // Graded bars take 11 + 5 + 3 + 1 = 20 cells on the left and 1 + 3 + 5 + 10 = 19 on the right.
    // With the 41 cells between them, the top row fills all 80.
    if (c.shade == 0) {
        left = std::string(11, '\xB0') + std::string(5, '\xB1') + std::string(3, '\xB2') + "\xDB";
        right = "\xDB" + std::string(3, '\xB2') + std::string(5, '\xB1') + std::string(10, '\xB0');
    } else {
        left = std::string(20, static_cast<char>(c.shade));
        right = std::string(19, static_cast<char>(c.shade));
    }
    EXPECT_EQ(banner_top, left + std::string(41, '\xDF') + right);
    EXPECT_EQ(screen, c.screen);
    EXPECT_EQ(highlight, c.highlight);
    // The title line keeps the screen's background with foreground 14.
    EXPECT_EQ(title_line, (c.screen & 0xF0) | 14);
    EXPECT_EQ(rig.image.MenuStyle(), c.stored);
}

// As the rows show, style 0 gives the screen attribute of 49 with another highlight and stores 0.
// On a colour adapter a style above 50 is stored as 1, while a monochrome adapter keeps 57 with
// its own attributes.
INSTANTIATE_TEST_SUITE_P(
    Styles, StyleTest,
    ::testing::Values(StyleCase{"ZeroIsScheme10", 0, platform::Adapter::kVga, 0x9F, 0xF0, 0, 0},
                      StyleCase{"Above50StoredAs1", 57, platform::Adapter::kVga, 0x1F, 0x30, 0, 1},
                      StyleCase{"MonochromeKeeps57", 57, platform::Adapter::kMda, 0x0F, 0x70, 0xDB,
                                57},
                      StyleCase{"Style14", 14, platform::Adapter::kVga, 0x4F, 0x30, 0xB0, 14},
                      StyleCase{"Style25", 25, platform::Adapter::kVga, 0x2F, 0x02, 0xB1, 25},
                      StyleCase{"Style38", 38, platform::Adapter::kVga, 0x6F, 0xE0, 0xB2, 38},
                      StyleCase{"Style49", 49, platform::Adapter::kVga, 0x9F, 0x0F, 0xDB, 49}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SectionMenuTest, BannerHoldsTheTitlePageLines) {
    MenuRig rig(Sections(2).TitlePage("The Manual").TitlePage("Second edition").Style(1));
    const std::vector<std::string> rows = StartOnTheMenu(rig);
    ASSERT_EQ(rows.size(), 25u);
    const std::string left =
        std::string(11, '\xB0') + std::string(5, '\xB1') + std::string(3, '\xB2') + "\xDB";
    EXPECT_EQ(rows[1].substr(0, 20), left);
    // The 41 middle cells centre "The Manual": (41 - 10) / 2 = 15 blanks before it and 16 after.
    EXPECT_EQ(rows[1].substr(20, 41), std::string(15, ' ') + "The Manual" + std::string(16, ' '));
    // "Second edition" has 14 characters, so it starts at index 20 + (41 - 14) / 2 = 33.
    EXPECT_EQ(rows[2].substr(33, 14), "Second edition");
    // The row below the title lines closes the banner across the same 41 cells.
    EXPECT_EQ(rows[3].substr(20, 41), std::string(41, '\xDC'));
    // Below the banner the frame's sides stand.
    EXPECT_EQ(rows[4].front(), '\xB3');
    EXPECT_EQ(rows[4].back(), '\xB3');
}

// A Unicode manual's title-page lines are characters, centred by the
// columns they take.
TEST(SectionMenuTest, BannerOfAUnicodeManualShowsItsLinesAsCharacters) {
    // Both lines are written as UTF-8 and read back through RowUtf8 and CellText, so the checks
    // are on characters and columns, not on bytes.
    MenuRig rig(Sections(2).TitlePage("Руководство").TitlePage("日本語の説明").Unicode().Style(1));
    // Eleven columns from column 35; twelve (six wide characters) from 35.
    const struct {
        int row, col;
        const char *text, *first;
        int columns;
    } lines[] = {{2, 35, "Руководство", "Р", 11}, {3, 35, "日本語の説明", "日", 12}};
    // What the menu shows: each line's row, the cells around it and the
    // attributes of its first cell and the one before.
    std::vector<std::string> shown;
    std::vector<int> attrs;
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        for (const auto& line : lines) {
            shown.push_back(host.display.RowUtf8(line.row));
            // These are the cell before the line, its first cell and the cell just past its
            // columns; the two outside cells must be blank.
            for (int col : {line.col - 1, line.col, line.col + line.columns})
                shown.push_back(host.display.CellText(col, line.row));
            attrs.push_back(host.display.AttrAt(line.col - 1, line.row));
            attrs.push_back(host.display.AttrAt(line.col, line.row));
        }
        host.keys.PushKey(console::kKeyEsc);
        host.on_idle = nullptr;
    };
    ASSERT_TRUE(rig.Start());
    ASSERT_EQ(shown.size(), 8u);
    // shown holds four entries for each line and attrs holds two, hence the strides of 4 and 2.
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(lines[i].text);
        EXPECT_NE(shown[4 * i].find(lines[i].text), std::string::npos) << shown[4 * i];
        EXPECT_EQ(shown[4 * i + 1], " ");
        EXPECT_EQ(shown[4 * i + 2], lines[i].first);
        EXPECT_EQ(shown[4 * i + 3], " ");
        // In the title lines' yellow on the banner's background.
        EXPECT_EQ(attrs[2 * i + 1], (attrs[2 * i] & 0xF0) | 14);
    }
}

// A subsection stands in by two columns a level, within its title's place.
TEST(SectionMenuTest, SubsectionsStandIndented) {
    // Levels 1, 2 and 3 put each section one level deeper than the one before.
    MenuRig rig(Sections(3).Levels({1, 2, 3}));
    const std::vector<std::string> rows = StartOnTheMenu(rig);
    ASSERT_EQ(rows.size(), 25u);
    std::vector<std::size_t> column;
    std::vector<std::string> item;
    // The first "Section" on a row marks where an item starts; each level must move it two columns
    // further in.
    for (const std::string& row : rows) {
        const std::size_t at = row.find("Section");
        if (at == std::string::npos) continue;
        column.push_back(at);
        item.push_back(row.substr(at, 12));
    }
    ASSERT_EQ(column.size(), 3u);
    EXPECT_EQ(column[1], column[0] + 2);
    EXPECT_EQ(column[2], column[0] + 4);
    // The indented titles keep the place the others have.
    EXPECT_EQ(item[0], "Section 01..");
    // The 12 cells stay in place. Level 2, two cells in, shows ten characters of its title and
    // then blanks, and level 3 shows eight.
    EXPECT_EQ(item[1], "Section 02  ");
    EXPECT_EQ(item[2], "Section     ");
}

TEST(SectionMenuTest, WithoutTitlePageLinesTheFrameShowsOnTop) {
    MenuRig rig(Sections(2));
    std::vector<std::string> rows;
    std::uint8_t text_attr = 0;
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        for (int r = 1; r <= 25; ++r) rows.push_back(host.display.RowText(r));
        text_attr = host.display.TextAttr();
        host.keys.PushKey(console::kKeyEsc);
        host.on_idle = nullptr;
    };
    ASSERT_TRUE(rig.Start());
    // With no title-page lines, row 1 is the frame's top and row 25 its bottom with the key hint,
    // 1 + 5 + 67 + 6 + 1 = 80 cells. The two items stand on rows 13 and 14 from column 35.
    EXPECT_EQ(rows[0], "\xDA" + std::string(78, '\xC4') + "\xBF");
    const std::string hint = " Select with arrow keys, Enter to accept, Esc to cancel, Q to quit ";
    EXPECT_EQ(rows[24], "\xC0" + std::string(5, '\xC4') + hint + std::string(6, '\xC4') + "\xD9");
    EXPECT_EQ(rows[12].substr(34, 12), "Section 01..");
    EXPECT_EQ(rows[13].substr(34, 12), "Section 02..");
    EXPECT_EQ(text_attr, 0x1F);
}

TEST(SectionMenuTest, EnterOpensTheSectionAndEscKeepsTheView) {
    ImageBuilder b;
    // Three sections of 39, 50 and 31 lines; Down twice highlights the third before Esc.
    b.Section("Start").Lines(39).Section("Middle").Lines(50).Section("End").Lines(31);
    MenuRig rig(b);
    rig.host.keys.PushExtended(scan::kDown);
    rig.host.keys.PushExtended(scan::kDown);
    rig.host.keys.PushKey(console::kKeyEsc);
    ASSERT_TRUE(rig.Start());
    // Esc on the menu at start-up shows the first page; the highlight stays.
    EXPECT_EQ(rig.view().topLine, 1);
    EXPECT_EQ(rig.reader.section_menu.MenuSelection, 3);
    EXPECT_EQ(rig.Row(2), Shown("Line 1"));
    EXPECT_EQ(rig.Row(25).substr(0, 4), " L: ");

    // Opened again from the text view, on the item left highlighted.
    rig.host.keys.PushKey('m');
    std::uint8_t item3 = 0;
    // The idle hook reads item 3's cell to confirm the menu reopened on it, then queues Enter.
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        item3 = host.display.AttrAt(38, 15);
        host.keys.PushKey(console::kKeyEnter);
        host.on_idle = nullptr;
    };
    EXPECT_FALSE(rig.Loop());
    EXPECT_EQ(item3, 0x30);
    // Enter opens section 3: the view's first line is 90 and topIndex is one less.
    EXPECT_EQ(rig.view().topLine, 90);
    EXPECT_EQ(rig.view().topIndex, 89);
    EXPECT_EQ(rig.Row(2), Shown("Line 90"));
    EXPECT_NE(rig.Row(1).find("\x15-End   "), std::string::npos);
    EXPECT_EQ(rig.Row(25).substr(0, 14), " L:  112  93% ");
    EXPECT_FALSE(rig.host.display.CursorVisible());
}

TEST(SectionMenuTest, QEndsTheProgram) {
    // Both cases of Q end the run with exit code 0. The screen is cleared in the attribute the
    // shell had, 0x1E here, and the cursor is shown again.
    for (const char* q : {"Q", "q"}) {
        MenuRig rig(Sections(2));
        rig.host.display.SetTextAttr(0x1E);  // the shell's attribute
        rig.host.keys.PushKeys(q);
        EXPECT_FALSE(rig.Start());
        EXPECT_EQ(rig.exit_code, 0);
        EXPECT_EQ(rig.Row(1), std::string(80, ' '));
        EXPECT_EQ(rig.host.display.AttrAt(1, 1), 0x1E);
        EXPECT_TRUE(rig.host.display.CursorVisible());
    }
}

TEST(SectionMenuTest, ResizeRedrawsTheMenuAtTheNewSize) {
    MenuRig rig(Sections(2));
    int waits = 0;
    std::string bottom, item1;
    // The first idle resizes the display to 43 rows and returns without clearing the hook. The
    // second finds the menu redrawn, its bottom frame on row 43 and item 1 still on row 13.
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        if (++waits == 1) {
            host.display.Resize(43);
            return;
        }
        bottom = host.display.RowText(43);
        item1 = host.display.RowText(13).substr(34, 12);
        host.keys.PushKey(console::kKeyEsc);
        host.on_idle = nullptr;
    };
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(bottom.substr(0, 7), "\xC0\xC4\xC4\xC4\xC4\xC4 ");
    EXPECT_EQ(item1, "Section 01..");
    // After Esc the view keeps the 43 rows, with its status line on the last.
    EXPECT_EQ(rig.view().screenRows, 43);
    EXPECT_EQ(rig.Row(43).substr(0, 4), " L: ");
}

// A manual whose text flows lays the menu out to the screen's width: as
// many columns as its items need, titles whole where they fit, cut to more
// columns only to hold every item at once, one column at 40. The items
// stand on rows 3 to 22 (no banner).
struct FittedCase {
    // sections, title_width and screen describe the input; columns, width and rows are what the
    // layout must choose, and x1 is item 1's start column.
    int sections, title_width, screen;
    int columns, width, rows, x1;
};

TEST(FittedMenuLayout, TakesTheScreensWidth) {
    // For example, 50 titles of 30 at 80 columns fit three columns of 17 rows only when cut to 24,
    // while at 132 the same three columns keep all 30. 200 titles at 200 columns get nine columns
    // of 20 rows, 180 to a page, so the menu pages. Titles of 60 on 40 columns are cut to 36 in
    // one column.
    const FittedCase cases[] = {
        {10, 30, 40, 1, 30, 10, 6},   {50, 30, 40, 1, 30, 20, 6},   {50, 30, 80, 3, 24, 17, 3},
        {50, 30, 132, 3, 30, 17, 20}, {200, 30, 200, 9, 20, 20, 3}, {10, 12, 200, 1, 12, 10, 95},
        {10, 60, 40, 1, 36, 10, 3},   {200, 60, 132, 6, 19, 20, 5},
    };
    for (const FittedCase& c : cases) {
        std::vector<std::uint8_t> bytes = Sections(c.sections, c.title_width).Large().Build();
        const viewer::ManuscriptImage image(bytes.data(), bytes.size());
        const menu::MenuLayout layout = menu::FittedMenuLayout(image, 25, c.screen, 1);
        const std::string name = std::to_string(c.sections) + " titles of " +
                                 std::to_string(c.title_width) + " at " + std::to_string(c.screen);
        EXPECT_EQ(layout.columns, c.columns) << name;
        EXPECT_EQ(menu::ColumnTitleLimit(layout), c.width) << name;
        EXPECT_EQ(layout.rows, c.rows) << name;
        EXPECT_EQ(layout.ItemColumn(1), c.x1) << name;
        // This is the last item on the first page; it must end by column screen - 2 and stand no
        // lower than row 22.
        const int last = std::min(c.sections, layout.PerPage());
        EXPECT_LE(layout.ItemColumn(last) + c.width - 1, c.screen - 2) << name;
        EXPECT_GE(layout.ItemRow(1), 3) << name;
        EXPECT_LE(layout.ItemRow(last), 22) << name;
    }
}

}  // namespace
}  // namespace tome::testing
