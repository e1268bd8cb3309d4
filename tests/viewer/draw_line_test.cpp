// Line drawing: the columns and attributes of one row for each kind of line,
// the margin, sideways scrolling and the edge markers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "viewer/phrase_table.h"
#include "viewer_rig.h"

namespace tome::testing {
namespace {

// The normal and highlight attributes of scheme 10, which every manuscript in this file uses.
constexpr std::uint8_t kNormal = 0x1F, kHigh = 0x1E;  // scheme 10
// Marks drawn in column 1 or column 80 where text continues beyond that edge.
const std::string kLeftMark = "\xae", kRightMark = "\xaf";

// Attribute runs of a row: (attribute, count), adding up to 80.
using Runs = std::vector<std::pair<std::uint8_t, int>>;

// One coded line drawn on row 7, with its margin and sideways offset, and the full row expected
// back.
struct DrawCase {
    const char* name;
    std::string line;  // coded, without its end byte
    int margin, h_offset;
    std::string text;  // the 80 characters expected
    Runs attrs;        // empty: all in the text attribute
};

// n copies of ch, so that long rows can be written briefly.
std::string Rep(int n, char ch) {
    return std::string(static_cast<std::size_t>(n), ch);
}

// The longest phrase, so that it can be placed across the last column.
int LongestPhrase() {
    int best = 0;
    for (int k = 1; k < viewer::kPhraseCount; ++k)
        if (viewer::Phrase(k).size() > viewer::Phrase(best).size()) best = k;
    return best;
}

class DrawLineTest : public ::testing::TestWithParam<DrawCase> {};

// Row 7 is first filled with '#' in attribute 0x47, so any column that DrawLine leaves unwritten
// shows up. The runs are checked column by column, and col must end at 81, meaning the runs cover
// exactly 80 columns.
TEST_P(DrawLineTest, DrawsTheRow) {
    const DrawCase& c = GetParam();
    ViewerRig rig(
        ImageBuilder().Line(c.line).Margin(static_cast<std::uint8_t>(c.margin)).Scheme(10));
    ASSERT_TRUE(rig.Start());
    rig.view().hOffset = static_cast<std::uint8_t>(c.h_offset);
    rig.video.PutText(1, 7, 0x47, Rep(80, '#'));  // the whole row must be rewritten
    rig.viewer.drawer.DrawLine(1, 7);

    ASSERT_EQ(c.text.size(), 80u);
    EXPECT_EQ(rig.Row(7), c.text);
    Runs attrs = c.attrs.empty() ? Runs{{kNormal, 80}} : c.attrs;
    int col = 1;
    for (const auto& [attr, count] : attrs)
        for (int i = 0; i < count; ++i, ++col)
            EXPECT_EQ(rig.host.display.AttrAt(col, 7), attr) << "column " << col;
    EXPECT_EQ(col, 81);
}

// A line beginning with kBlock is drawn as a block without attributes, and one beginning with
// kBlockAttr as a block with attributes, as SetsTheLineKindFlags checks.
const std::string kBlock = std::string(1, '\0');
const std::string kBlockAttr = "\x1b";

// Worked cases: the tab at column 76 fills 76 to 79, 'b' would fall at 81, and so column 80 gets
// the right mark. Block runs ignore the margin: 50 x's, then y's cut at 30 without a mark. With
// margin 5 and offset 3, two margin columns remain and the mark covers the first. Offset 6 into
// "Hello world" leaves "world", and the mark covers the 'w'. A tab reaching column 8 with offset 4
// leaves 4 blanks, of which the mark covers 1. Ten '=' with offset 4 leave 6, of which the mark
// covers 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, DrawLineTest,
    ::testing::Values(
        DrawCase{"TabAtColumn76ThenCharacter",
                 Rep(75, 'a') + "\tb",
                 0,
                 0,
                 Rep(75, 'a') + "    " + kRightMark,
                 {}},
        DrawCase{"TabAtColumn76EndsTheLine", Rep(75, 'a') + "\t", 0, 0, Rep(75, 'a') + "     ", {}},
        DrawCase{"ExactlyEightyColumns", Rep(80, 'x'), 0, 0, Rep(80, 'x'), {}},
        DrawCase{"EightyOneColumns", Rep(81, 'x'), 0, 0, Rep(79, 'x') + kRightMark, {}},
        DrawCase{"MarginShiftsTheText", "Hello", 5, 0, Shown("Hello", 5), {}},
        DrawCase{"EmptyLineWithMargin", "", 4, 0, Rep(80, ' '), {}},
        DrawCase{"ScreenOnlyPrefixHidden", "-C-Shown", 2, 0, Shown("Shown", 2), {}},
        DrawCase{"LinkMarkerHidden", "[Xprog.exe /a]Run it", 2, 0, Shown("Run it", 2), {}},
        DrawCase{"LinkMarkerWithoutEndHidesAll", "[Xprog.exe", 0, 0, Rep(80, ' '), {}},
        DrawCase{"FormFeedShowsBlankTildeNothing",
                 "a\x0c"
                 "b~c",
                 0,
                 0,
                 Shown("a bc"),
                 {}},
        DrawCase{"HighlightCarriesToRowEnd",
                 "ab\x03"
                 "cd",
                 0,
                 0,
                 Shown("abcd"),
                 {{kNormal, 2}, {kHigh, 78}}},
        DrawCase{"HighlightOff",
                 "\x10"
                 "ab\x11"
                 "cd",
                 0,
                 0,
                 Shown("abcd"),
                 {{kHigh, 2}, {kNormal, 78}}},
        DrawCase{"PlainBlockClippedWithoutMark",
                 kBlock + "x\x32y\x32",
                 3,
                 0,
                 Rep(50, 'x') + Rep(30, 'y'),
                 {}},
        DrawCase{"BlockRunsWithAttributes",
                 kBlockAttr + "\x4e=\x05\x70-\x03",
                 3,
                 0,
                 "=====---" + Rep(72, ' '),
                 {{0x4E, 5}, {0x70, 3}, {kNormal, 72}}},
        DrawCase{"EscapedRunCharacter",
                 kBlock +
                     std::string("\0\0"
                                 "3",
                                 3) +
                     "\x02",
                 0,
                 0,
                 "\r\r" + Rep(78, ' '),
                 {}},
        DrawCase{"ScrolledPastMargin", "Hello", 5, 3, kLeftMark + " Hello" + Rep(73, ' '), {}},
        DrawCase{"ScrolledIntoText", "Hello world", 0, 6, kLeftMark + "orld" + Rep(75, ' '), {}},
        DrawCase{"ScrolledBeyondTheLine", "abc", 2, 10, kLeftMark + Rep(79, ' '), {}},
        DrawCase{"ScrolledIntoATab", "\tab", 0, 4, kLeftMark + "   ab" + Rep(74, ' '), {}},
        DrawCase{"ScrolledIntoARun",
                 kBlockAttr + "\x4e=\x0a\x70x\x02",
                 0,
                 4,
                 "\xae=====xx" + Rep(72, ' '),
                 {{kNormal, 1}, {0x4E, 5}, {0x70, 2}, {kNormal, 72}}},
        DrawCase{"HighlightBegunOffScreenStays",
                 "\x03"
                 "abcdef\x04gh",
                 0,
                 2,
                 kLeftMark + "defgh" + Rep(74, ' '),
                 {{kNormal, 1}, {kHigh, 3}, {kNormal, 76}}},
        DrawCase{"RawLineShowsHighBytes", "\x01\xc4\xc4", 0, 0, Shown("\xc4\xc4"), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawLineTest, LineBeyondTheEndIsABlankRow) {
    ViewerRig rig(ImageBuilder().Line("only").Scheme(10));
    ASSERT_TRUE(rig.Start());
    rig.video.PutText(1, 9, 0x47, Rep(80, '#'));
    rig.viewer.drawer.DrawLine(2, 9);
    EXPECT_EQ(rig.Row(9), Rep(80, ' '));
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(rig.host.display.AttrAt(col, 9), kNormal);
}

TEST(DrawLineTest, PhrasesExpandAndAreCutLikeTheirLetters) {
    const int k = LongestPhrase();
    const std::string phrase(viewer::Phrase(k));
    const std::string code(1, static_cast<char>(viewer::kFirstPhraseCode + k));
    ViewerRig rig(ImageBuilder()
                      .Line("<" + code + ">")
                      .Line(Rep(80 - static_cast<int>(phrase.size()), 'a') + code)
                      .Line(Rep(79, 'a') + code));
    ASSERT_TRUE(rig.Start());
    rig.viewer.drawer.DrawLine(1, 5);
    EXPECT_EQ(rig.Row(5), Shown("<" + phrase + ">"));
    rig.viewer.drawer.DrawLine(2, 5);
    EXPECT_EQ(rig.Row(5), Rep(80 - static_cast<int>(phrase.size()), 'a') + phrase);
    // A phrase across the last column shows the letters that fit, and the
    // right edge mark for the rest.
    rig.viewer.drawer.DrawLine(3, 5);
    EXPECT_EQ(rig.Row(5), Rep(79, 'a') + kRightMark);
}

// With phrase coding turned off, bytes 0x01, 0x80 and 0xFE are shown as they are.
TEST(DrawLineTest, WithoutPhraseCodingHighBytesAreCharacters) {
    ViewerRig rig(ImageBuilder().Phrases(false).Line("\x01\x80\xfe"));
    ASSERT_TRUE(rig.Start());
    rig.viewer.drawer.DrawLine(1, 3);
    EXPECT_EQ(rig.Row(3), Shown("\x01\x80\xfe"));
}

TEST(DrawLineTest, SetsTheLineKindFlags) {
    ViewerRig rig(
        ImageBuilder().Line("text").Line(kBlockAttr + "a\x2a\x01").Line(kBlock + "a\x01"));
    ASSERT_TRUE(rig.Start());
    viewer::LineDecoder& d = rig.viewer.decoder;
    rig.viewer.drawer.DrawLine(2, 3);
    EXPECT_TRUE(d.LineIsBlock);
    EXPECT_TRUE(d.BlockHasAttrs);
    rig.viewer.drawer.DrawLine(3, 3);
    EXPECT_TRUE(d.LineIsBlock);
    EXPECT_FALSE(d.BlockHasAttrs);
    rig.viewer.drawer.DrawLine(1, 3);
    EXPECT_FALSE(d.LineIsBlock);
}

}  // namespace
}  // namespace tome::testing
