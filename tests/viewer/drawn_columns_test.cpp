// Where the page puts the characters of a line's text: margin, sideways
// scroll, the hidden prefixes, tildes, tabs, phrases and the edge marks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/text.h"
#include "platform/headless/platform.h"
#include "support/image_builder.h"
#include "viewer/draw_line.h"
#include "viewer/page.h"
#include "viewer/phrase_table.h"

namespace tome::testing {
namespace {

struct ColumnCase {
    const char* name;
    std::string line;  // coded
    int margin, h_offset;
    std::string key;        // found in the line
    std::vector<int> cols;  // where the hit's characters show
};

// Draws line 1 on row 2 as the page does, with the record, and returns the
// row's text.
std::string DrawLineOne(viewer::ManuscriptImage& image, int h_offset, viewer::DrawnColumns& drawn) {
    platform::HeadlessPlatform host(25, platform::Adapter::kVga);
    console::Video video(host.display);
    video.VideoInit();
    viewer::Colours colours(video, image);
    viewer::ViewState view;
    // The scroll is narrowed to a byte; every case here stays at 40 or below.
    view.hOffset = static_cast<std::uint8_t>(h_offset);
    viewer::LineDecoder decoder(image);
    decoder.MakeMarginText();
    viewer::LineDrawer(video, decoder, colours, &view).DrawLine(1, 2, &drawn);
    return host.display.RowText(2);
}

// Every character the record places stands in its column (a form feed shows
// as a blank).
void ExpectTheRowAgrees(const std::string& row, const std::string& text,
                        const viewer::DrawnColumns& drawn) {
    // The record is indexed by the 1-based character position in the decoded text, which is why
    // text[q - 1] is the matching character.
    for (int q = 1; q <= static_cast<int>(text.size()); ++q) {
        const int col = drawn.column[q];
        const char ch = text[q - 1] == viewer::kFormFeed ? ' ' : text[q - 1];
        // Column 0 means the character shows nowhere: hidden prefix or marker bytes, or text
        // scrolled off either edge. Such characters are not checked.
        if (col != 0) {
            EXPECT_EQ(row[col - 1], ch) << "character " << q;
        }
    }
}

class DrawnColumnsTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(DrawnColumnsTest, RecordsTheCellsThatShowTheText) {
    const ColumnCase& c = GetParam();
    // The builder places `line` as the image's only text line, with the case's margin as the left
    // margin.
    const std::vector<std::uint8_t> bytes =
        ImageBuilder().Line(c.line).Margin(static_cast<std::uint8_t>(c.margin)).Build();
    // The image keeps a non-const pointer into `bytes`, which lives until the test ends.
    viewer::ManuscriptImage image(const_cast<std::uint8_t*>(bytes.data()));
    viewer::LineDecoder decoder(image);
    const std::string text = decoder.LineText(1, false);
    // The keys are upper case and are searched in the upper-cased text, so case does not matter. p
    // is 1-based: "WORLD" in "HELLO WORLD" gives 7, and ASSERT_GT stops a case whose key is
    // missing.
    const int p = console::FindText(c.key, console::UpperCase(text));
    ASSERT_GT(p, 0);
    viewer::DrawnColumns drawn;
    const std::string row = DrawLineOne(image, c.h_offset, drawn);
    std::vector<int> cols;
    // Only placed characters are collected, so an empty cols means none of the key is on screen.
    for (int q = p; q < p + static_cast<int>(c.key.size()); ++q)
        if (drawn.column[q] != 0) cols.push_back(drawn.column[q]);
    EXPECT_EQ(cols, c.cols);
    // Beyond the key, every placed character of the line must match the row.
    ExpectTheRowAgrees(row, text, drawn);
}

// Seventy-five x's push the text that follows to column 76, within the last five columns of an
// 80-column row.
const std::string kXs75(75, 'x');

// A character lands at margin + position - hOffset. For example, in ScrolledWithMargin the W is
// character 7, so it goes to 5 + 7 - 3 = 9. A tab counts eight columns wherever it stands: in
// "ab\tcd" the c is character 11, and a scroll of 4 puts it at 7. Under the right edge mark,
// column 80 records nothing, yet a line ending exactly at column 80 keeps all of its characters.
INSTANTIATE_TEST_SUITE_P(
    Lines, DrawnColumnsTest,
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
// highlight code), margins and sideways scrolls: wherever the record places
// a character, the row shows it there.
TEST(DrawnColumnsTest, AgreesWithThePageOnRandomLines) {
    std::mt19937 rng(1234);
    // Gives an integer from 0 to n - 1.
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const std::vector<std::string> pieces = {"a",    "Z",    "]",    " ",    "\t",   "~",
                                             "\x0c", "\x03", "\x04", "\x06", "\x05", "\x7f",
                                             "\x90", "\xfe", "-C-",  "[X"};
    // Two empty openings out of ten leave about one line in five starting on a plain piece. The
    // rest put a prefix or marker at the very start, or behind one other byte, where the page no
    // longer hides it.
    const std::vector<std::string> openings = {
        "", "", "-C-", "[Xp]", "[X]", "[Xno end", "\x06-C-", "\x10[Xp]", "\x01", "\x01-C-"};
    for (int round = 0; round < 500; ++round) {
        std::string line = openings[below(static_cast<int>(openings.size()))];
        // Adds up to 27 pieces after the opening.
        for (int k = below(28); k > 0; --k) line += pieces[below(static_cast<int>(pieces.size()))];
        // One line in three gets a margin of 0..19, and one in two a scroll of 0..39.
        const int margin = below(3) == 0 ? below(20) : 0;
        const int h_offset = below(2) == 0 ? below(40) : 0;
        SCOPED_TRACE(::testing::PrintToString(line) + " margin " + std::to_string(margin) +
                     " hOffset " + std::to_string(h_offset));
        std::vector<std::uint8_t> bytes =
            ImageBuilder().Line(line).Margin(static_cast<std::uint8_t>(margin)).Build();
        viewer::ManuscriptImage image(bytes.data());
        const std::string text = viewer::LineDecoder(image).LineText(1, false);
        viewer::DrawnColumns drawn;
        const std::string row = DrawLineOne(image, h_offset, drawn);
        // Checks only that placed characters stand where recorded, not which characters are
        // placed.
        ExpectTheRowAgrees(row, text, drawn);
    }
}

// A phrase-coded "]" would end a link marker in the line's text but not on
// the page, which looks for the byte.
TEST(DrawnColumnsTest, NoPhraseHoldsTheMarkerEnd) {
    // Every phrase index is tried, and the failing index is printed.
    for (int k = 0; k < viewer::kPhraseCount; ++k)
        EXPECT_EQ(viewer::Phrase(k).find(viewer::kLinkMarkerEnd), std::string_view::npos) << k;
}

}  // namespace
}  // namespace tome::testing
