// Where a hit shows on the page: margin, sideways scroll, the hidden
// prefixes, tildes, tabs, phrases and the edge marks.
#include "search/shown_columns.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/text.h"
#include "search_rig.h"
#include "viewer/page.h"
#include "viewer/phrase_table.h"

namespace tome::testing {
namespace {

// LinkMarkerLength counts a marker only where the line opens with "[X" with a capital X. "[Xab]cd"
// gives 5, up to and including the "]". With no "]" at all it gives the line's length plus one, so
// "[Xab" gives 5. HiddenPrefixLength takes a single prefix at the start. "-C-[Xa]b" hides only the
// 3 of "-C-", while "[X-C-]b" hides the 6 of the marker, which holds the "-C-".
TEST(HiddenPrefixTest, LengthsOfTheMarkers) {
    EXPECT_EQ(search::LinkMarkerLength("[Xab]cd"), 5);
    EXPECT_EQ(search::LinkMarkerLength("[X]cd"), 3);
    EXPECT_EQ(search::LinkMarkerLength("[Xab"), 5);  // no "]": the length plus 1
    EXPECT_EQ(search::LinkMarkerLength("[xab]"), 0);
    EXPECT_EQ(search::LinkMarkerLength("a[Xb]"), 0);
    EXPECT_EQ(search::HiddenPrefixLength("-C-[Xa]b"), 3);
    EXPECT_EQ(search::HiddenPrefixLength("[X-C-]b"), 6);
    EXPECT_EQ(search::HiddenPrefixLength("-c-abc"), 0);
}

// One coded line, its margin and sideways scroll, and the screen columns the key's characters
// should land in. Characters that show nowhere are left out of cols, so an empty list means no
// part of the hit is visible.
struct ColumnCase {
    const char* name;
    std::string line;  // coded
    int margin, h_offset;
    std::string key;        // found in the line
    std::vector<int> cols;  // where the hit's characters show
};

// Draws line 1 as the page does and expects every character the map places
// to stand in its column (a form feed shows as a blank).
void ExpectThePageAgrees(viewer::ManuscriptImage& image, const std::string& text,
                         const search::ShownColumns& shown, int h_offset) {
    platform::HeadlessPlatform host(25, platform::Adapter::kVga);
    console::Video video(host.display);
    video.VideoInit();
    viewer::Colours colours(video, image);
    viewer::ViewState view;
    view.hOffset = static_cast<std::uint8_t>(h_offset);
    viewer::LineDecoder decoder(image);
    decoder.MakeMarginText();
    viewer::LineDrawer(video, decoder, colours, &view).DrawLine(1, 2);
    const std::string row = host.display.RowText(2);
    // shown.column is indexed by 1-based text position and holds a 1-based screen column, or 0
    // where the character is not shown. The row string is 0-based, hence col - 1. Only placed
    // characters are checked, so the map may leave a shown cell out, but it must not put a
    // character in a wrong column.
    for (int q = 1; q <= static_cast<int>(text.size()); ++q) {
        const int col = shown.column[q];
        const char ch = text[q - 1] == viewer::kFormFeed ? ' ' : text[q - 1];
        if (col != 0) {
            EXPECT_EQ(row[col - 1], ch) << "character " << q;
        }
    }
}

class ShownColumnsTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ShownColumnsTest, MapsTheHitToTheCellsThatShowIt) {
    const ColumnCase& c = GetParam();
    const std::vector<std::uint8_t> bytes =
        ImageBuilder().Line(c.line).Margin(static_cast<std::uint8_t>(c.margin)).Build();
    viewer::ManuscriptImage image(const_cast<std::uint8_t*>(bytes.data()));
    viewer::LineDecoder decoder(image);
    const std::string text = decoder.LineText(1, false);
    // FindText gives a 1-based position and matches against the upper-cased text, so every key is
    // written in capitals.
    const int p = console::FindText(c.key, console::UpperCase(text));
    ASSERT_GT(p, 0);
    search::ShownColumns shown;
    search::MapShownColumns(image, 1, text, c.h_offset, shown);
    std::vector<int> cols;
    // The key's own span in the text is read off the map, dropping the characters that take no
    // column.
    for (int q = p; q < p + static_cast<int>(c.key.size()); ++q)
        if (shown.column[q] != 0) cols.push_back(shown.column[q]);
    EXPECT_EQ(cols, c.cols);
    ExpectThePageAgrees(image, text, shown, c.h_offset);
}

// The 75 filler characters push the tail to column 76. With "abcdefgh" the line runs past 80, so
// column 80 holds the right edge mark and ABCDEF shows only in 76 to 79. Seventy-four x's plus
// "abcdef" end exactly in column 80 and get no mark. A tab after the edge does not bring the mark
// either.
const std::string kXs75(75, 'x');

// In Plain, WORLD starts at text position 7, giving columns 7 to 11. A margin of 5 moves it to 12
// to 16, and an hOffset of 3 brings it back to 9 to 13. With hOffset 8 it would fall at -1 to 3,
// and column 1 carries the left edge mark, so only 2 and 3 remain. In TabAcrossTheLeftEdge the tab
// takes eight columns (3 to 10), so "cd" sits at 11 and 12, less 4, which is 7 and 8. The phrase
// is blanked whole once the left edge cuts it.
INSTANTIATE_TEST_SUITE_P(
    Lines, ShownColumnsTest,
    ::testing::Values(
        ColumnCase{"Plain", "hello world", 0, 0, "WORLD", {7, 8, 9, 10, 11}},
        ColumnCase{"Margin", "hello world", 5, 0, "WORLD", {12, 13, 14, 15, 16}},
        ColumnCase{"ScrolledWithMargin", "hello world", 5, 3, "WORLD", {9, 10, 11, 12, 13}},
        ColumnCase{"PartlyOffTheLeftAndUnderTheMark", "hello world", 0, 8, "WORLD", {2, 3}},
        ColumnCase{"AfterScreenOnlyPrefix", "-C-secret word", 0, 0, "WORD", {8, 9, 10, 11}},
        ColumnCase{"PartlyInsideScreenOnlyPrefix", "-C-secret", 0, 0, "-C-S", {1}},
        ColumnCase{"AfterLinkMarker", "[Xprog]run me", 0, 0, "RUN", {1, 2, 3}},
        ColumnCase{"InsideLinkMarker", "[Xprog]run me", 0, 0, "PROG", {}},
        ColumnCase{"MarkerClosedAtItsThirdCharacter", "[X]abc", 0, 0, "ABC", {1, 2, 3}},
        ColumnCase{"MarkerNeverClosed", "[Xprog run", 0, 0, "RUN", {}},
        // The page hides a prefix only where its bytes open the line.
        ColumnCase{"HighlightBeforeScreenOnlyPrefix",
                   "\x06-C-secret\x05",
                   0,
                   0,
                   "SECRET",
                   {4, 5, 6, 7, 8, 9}},
        ColumnCase{"HighlightInsideLinkMarker", "[\x06Xa]b", 0, 0, "B", {5}},
        ColumnCase{"FormFeedIsOneColumn",
                   "a\x0c"
                   "b",
                   0,
                   0,
                   "B",
                   {3}},
        ColumnCase{"TabAcrossTheLeftEdge", "ab\tcd", 0, 4, "CD", {7, 8}},
        ColumnCase{"TildeTakesNoColumn", "ab~cd", 0, 0, "B~C", {2, 3}},
        ColumnCase{"TabIsEightColumns", "\tx y", 0, 0, "X Y", {9, 10, 11}},
        ColumnCase{"TabSpaces", "a\tb", 0, 0, "A  ", {1, 2, 3}},
        ColumnCase{"HighlightCodesTakeNoColumn",
                   "high\x03light\x04"
                   "ed x",
                   2,
                   0,
                   "X",
                   {15}},
        ColumnCase{"RawMarkerTakesNoColumn",
                   "\x01"
                   "caf\x82 ok",
                   0,
                   0,
                   "OK",
                   {6, 7}},
        ColumnCase{"UnderTheRightEdgeMark", kXs75 + "abcdefgh", 0, 0, "ABCDEF", {76, 77, 78, 79}},
        ColumnCase{"EndingInTheLastColumn",
                   kXs75.substr(1) + "abcdef",
                   0,
                   0,
                   "ABCDEF",
                   {75, 76, 77, 78, 79, 80}},
        ColumnCase{
            "TabPastTheEdgeDoesNotCut", kXs75 + "abcde\t", 0, 0, "ABCDE", {76, 77, 78, 79, 80}},
        ColumnCase{"PhraseBlankedAtTheLeftEdge",
                   "ab\x7f"
                   "cd",
                   0,
                   3,
                   "FROM",
                   {}},
        ColumnCase{"AfterBlankedPhrase",
                   "ab\x7f"
                   "cd",
                   0,
                   3,
                   "CD",
                   {6, 7}},
        ColumnCase{"PhraseInView",
                   "ab\x7f"
                   "cd",
                   0,
                   1,
                   "FROM",
                   {3, 4, 5, 6}},
        ColumnCase{"BlockLineHasNoMargin",
                   std::string("\x00"
                               "x\x0A"
                               "y\x05",
                               5),
                   5,
                   0,
                   "YYY",
                   {11, 12, 13}},
        ColumnCase{"BlockLineScrolled",
                   std::string("\x00"
                               "x\x0A"
                               "y\x05",
                               5),
                   0,
                   10,
                   "YYY",
                   {2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines of every kind of text byte, prefixes (now and then behind a
// highlight code), margins and sideways scrolls: wherever the map places a
// character, the page shows it there.
TEST(ShownColumnsTest, AgreesWithThePageOnRandomLines) {
    // A fixed seed makes a failing line come back on every run, and SCOPED_TRACE prints it with
    // its margin and scroll.
    std::mt19937 rng(1234);
    // below(n) yields 0 to n - 1.
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const std::vector<std::string> pieces = {"a",    "Z",    "]",    " ",    "\t",   "~",
                                             "\x0c", "\x03", "\x04", "\x06", "\x05", "\x7f",
                                             "\x90", "\xfe", "-C-",  "[X"};
    // The empty opening is listed twice, so about one line in five has no opening at all.
    const std::vector<std::string> openings = {
        "", "", "-C-", "[Xp]", "[X]", "[Xno end", "\x06-C-", "\x10[Xp]", "\x01", "\x01-C-"};
    for (int round = 0; round < 500; ++round) {
        std::string line = openings[below(static_cast<int>(openings.size()))];
        for (int k = below(28); k > 0; --k) line += pieces[below(static_cast<int>(pieces.size()))];
        // A margin appears in about a third of the rounds and a sideways scroll in about half.
        const int margin = below(3) == 0 ? below(20) : 0;
        const int h_offset = below(2) == 0 ? below(40) : 0;
        SCOPED_TRACE(::testing::PrintToString(line) + " margin " + std::to_string(margin) +
                     " hOffset " + std::to_string(h_offset));
        std::vector<std::uint8_t> bytes =
            ImageBuilder().Line(line).Margin(static_cast<std::uint8_t>(margin)).Build();
        viewer::ManuscriptImage image(bytes.data());
        const std::string text = viewer::LineDecoder(image).LineText(1, false);
        search::ShownColumns shown;
        search::MapShownColumns(image, 1, text, h_offset, shown);
        ExpectThePageAgrees(image, text, shown, h_offset);
    }
}

// A phrase-coded "]" would end a link marker in the text but not on the
// page, which looks for the byte.
TEST(ShownColumnsTest, NoPhraseHoldsTheMarkerEnd) {
    // Every phrase index below kPhraseCount is checked.
    for (int k = 0; k < viewer::kPhraseCount; ++k)
        EXPECT_EQ(viewer::Phrase(k).find(viewer::kLinkMarkerEnd), std::string_view::npos) << k;
}

TEST(ShownColumnsTest, SearchPaintsOnlyTheShownCells) {
    SearchRig rig(ImageBuilder().Margin(5).Lines(20).Line("hello world").Lines(10));
    ASSERT_TRUE(rig.Start());
    rig.view().hOffset = 3;
    rig.PushFind("world");
    rig.Loop();
    ASSERT_EQ(rig.view().topLine, 11);
    // Text column 1 lands in screen column 5 - 3 + 1 = 3. Column 1 holds the left edge mark, so
    // WORLD, at text positions 7 to 11, shows in columns 9 to 13.
    EXPECT_EQ(rig.Row(12).substr(0, 14), "\xAE hello world ");
    for (int col = 1; col <= 80; ++col)
        EXPECT_EQ(rig.host.display.AttrAt(col, 12), col >= 9 && col <= 13 ? 0x30 : 0x07) << col;
    // The search leaves the sideways scroll as it found it.
    EXPECT_EQ(rig.view().hOffset, 3);
}

}  // namespace
}  // namespace tome::testing
