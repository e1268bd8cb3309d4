// A Unicode manual on the screen: lines drawn cluster by cluster, sideways
// scrolling and the edge marks that never split a wide character, and the
// bars with UTF-8 titles.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/coded_bytes.h"
#include "text/unicode.h"
#include "viewer_rig.h"

namespace tome::testing {
namespace {

// Checks how a Unicode manual is drawn on an 80-column row, cluster by cluster, with highlights
// and a title bar whose right edge stays in place. Each parameterized case builds a one-line image
// with a given margin and sideways offset. It fills row 7 with wide characters first, so any cell
// the drawer skips would still show one, then compares the whole row as UTF-8 against the expected
// text padded to 80 columns. The other tests check the attribute of every cell and the width of
// the bar.
constexpr std::uint8_t kNormal = 0x1F, kHigh = 0x1E;  // scheme 10

std::string Times(int n, std::string_view text) {
    std::string out;
    for (int k = 0; k < n; ++k) out += text;
    return out;
}

// The row as UTF-8, filled with blanks to 80 columns.
std::string Filled(const std::string& utf8) {
    // Pads by columns, not bytes: "日本" is 6 bytes but 4 columns, so 76 blanks follow it. The text
    // must be at most 80 columns wide.
    return utf8 + std::string(static_cast<std::size_t>(80 - text::TextColumns(utf8)), ' ');
}

struct UnicodeDrawCase {
    const char* name;
    std::string line;  // UTF-8, with highlight and other codes
    int margin, h_offset;
    std::string row;  // the row as UTF-8, blanks up to 80 columns added
};

class UnicodeDrawTest : public ::testing::TestWithParam<UnicodeDrawCase> {};

TEST_P(UnicodeDrawTest, DrawsWholeCharactersOnly) {
    const UnicodeDrawCase& c = GetParam();
    ViewerRig rig(ImageBuilder()
                      .Unicode()
                      .Line(UnicodeLine(c.line))
                      .Margin(static_cast<std::uint8_t>(c.margin))
                      .Scheme(10));
    ASSERT_TRUE(rig.Start());
    // The offset counts columns. At 1, "日本語" shows « and then 本語. At 2, 本 is cut in half under the
    // mark, so a blank stands for its right cell.
    rig.view().hOffset = static_cast<std::uint8_t>(c.h_offset);
    rig.video.PutUtf8(1, 7, 0x47, Times(40, "語"), 80);  // the whole row must be rewritten
    rig.viewer.drawer.DrawLine(1, 7);
    EXPECT_EQ(rig.host.display.RowUtf8(7), Filled(c.row));
}

// The case names become test names, so they must stay single identifiers without spaces.
INSTANTIATE_TEST_SUITE_P(
    Lines, UnicodeDrawTest,
    ::testing::Values(
        UnicodeDrawCase{"MixedScripts", "Grüße, Ελλάδα, Россия, 日本語 text", 0, 0,
                        "Grüße, Ελλάδα, Россия, 日本語 text"},
        UnicodeDrawCase{"MarksStayOnTheirLetter", "cafe\u0301 ok", 2, 0, "  cafe\u0301 ok"},
        UnicodeDrawCase{"HiddenPrefixAndTab", "[Xprog]日本\t語", 1, 0, " 日本        語"},
        UnicodeDrawCase{"TildeTakesNoColumn", "日~本", 0, 0, "日本"},
        UnicodeDrawCase{"ACodePageGlyphBeforeAnyScript", "\x07Ελλάδα", 0, 0, "•Ελλάδα"},
        UnicodeDrawCase{"ScrolledOntoAWholeCharacter", "日本語", 0, 1, "«本語"},
        UnicodeDrawCase{"AWideCharacterUnderTheMarkLeavesABlank", "日本語", 0, 2, "« 語"},
        UnicodeDrawCase{"NothingLeftToShow", "日本語", 0, 6, "«"},
        UnicodeDrawCase{"AWideCharacterAcrossTheLastColumn", "a" + Times(40, "語"), 0, 0,
                        "a" + Times(39, "語") + "»"},
        UnicodeDrawCase{"TheMarkTakesAWideCharacterWhole", Times(40, "語") + "b", 0, 0,
                        Times(39, "語") + " »"},
        UnicodeDrawCase{"ScrolledAndCut", Times(45, "語"), 0, 3, "«" + Times(39, "語") + "»"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnicodeDrawTest, HighlightsCoverEveryCellOfAWideCharacter) {
    ViewerRig rig(ImageBuilder()
                      .Unicode()
                      .Line(UnicodeLine("a\x06語\x05"
                                        "b"))
                      .Scheme(10));
    ASSERT_TRUE(rig.Start());
    rig.viewer.drawer.DrawLine(1, 7);
    // The codes 0x06 and 0x05 take no column. Column 1 is 'a', columns 2 and 3 are the two halves
    // of 語, column 4 is 'b', and column 5 is padding.
    const std::uint8_t expected[] = {kNormal, kHigh, kHigh, kNormal, kNormal};
    for (int col = 1; col <= 5; ++col)
        EXPECT_EQ(rig.host.display.AttrAt(col, 7), expected[col - 1]) << "column " << col;
}

TEST(UnicodeDrawTest, TheBarsShowUtf8TitlesAndKeepTheirRightEdge) {
    ImageBuilder b;
    b.Unicode().Title("Übermaß — 手册").Scheme(10);
    b.Section("Введение").Line("one");
    b.Section(Times(20, "語")).Line("two");  // 40 columns, the widest a title takes
    ViewerRig rig(b);
    rig.viewer.hooks.RunSectionMenu = nullptr;
    ASSERT_TRUE(rig.Start());
    const std::string hint = " <I>nfo, <M>enu ";
    auto title_row = [&rig] { return rig.host.display.RowUtf8(1); };
    // The expected row is cut where the hint begins, so the hint always ends at column 80.
    EXPECT_EQ(title_row(),
              Filled("Übermaß — 手册" + std::string(8, ' ') + "§-Введение" + std::string(33, ' '))
                      .substr(0, title_row().size() - hint.size()) +
                  hint);
    rig.view().SetTop(2);
    rig.viewer.status.UpdateIndicators();
    EXPECT_EQ(title_row(), "Übermaß — 手册" + std::string(8, ' ') + "§-" + Times(20, "語") + hint);
    EXPECT_EQ(text::TextColumns(title_row()), 80);
}

}  // namespace
}  // namespace tome::testing
