// The search of / and ? through the command loop: from the screen in view,
// n and N, round the ends with a message, every hit on the screen painted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search_rig.h"
#include "support/coded_bytes.h"

namespace tome::testing {
namespace {

constexpr std::uint8_t kEnter = console::kKeyEnter, kEsc = console::kKeyEsc;

void PushAsk(SearchRig& rig, std::uint8_t key, std::string_view text) {
    rig.host.keys.PushKey(key);
    rig.host.keys.PushKeys(text);
    rig.host.keys.PushKey(kEnter);
}

// The line that stands on row 12, where a hit is placed.
int PlacedLine(SearchRig& rig) {
    return static_cast<int>(rig.view().topLine) + 10;
}

bool StatusRowSays(SearchRig& rig, std::string_view text) {
    return rig.StatusRow().find(text) != std::string::npos;
}

// Each step is a key after the one before it, from the screen at line 50
// of a manuscript with the needle on lines 30, 60 and 90.
struct Step {
    const char* keys;  // a / or ? is followed by "needle" and Enter
    int found;         // the line placed on row 12
    std::string_view message;
};

TEST(FindFromViewTest, GoesOnFromTheScreenInBothDirectionsAndRoundTheEnds) {
    const Step steps[] = {
        {"/", 60, ""},
        {"n", 90, ""},
        {"n", 30, search::kWrappedToStart},
        {"N", 90, search::kWrappedToEnd},
        {"N", 60, ""},
        {"?", 30, ""},  // ? from the screen of line 60: the line above it first
        {"n", 90, search::kWrappedToEnd},
        {"N", 30, search::kWrappedToStart},
    };
    SearchRig rig(Manuscript(100, {30, 60, 90}));
    ASSERT_TRUE(rig.Start());
    rig.ShowTop(50);
    for (const Step& step : steps) {
        const char key = step.keys[0];
        if (key == '/' || key == '?')
            PushAsk(rig, key, "needle");
        else
            rig.host.keys.PushKey(key);
        rig.Loop();
        SCOPED_TRACE(std::string(step.keys) + " to line " + std::to_string(step.found));
        EXPECT_EQ(PlacedLine(rig), step.found);
        if (step.message.empty())
            EXPECT_EQ(rig.StatusRow().substr(0, 4), " L: ");
        else
            EXPECT_TRUE(StatusRowSays(rig, step.message)) << rig.StatusRow();
    }
    // F keeps its own text and place: it scans the whole manuscript from the top.
    rig.PushFind("needle");
    rig.Loop();
    EXPECT_EQ(rig.state().ResumeLine, 31);
}

// Forward, the search starts with the screen's top line; backward, with the
// line above it. A hit on the screen's first ten lines is placed on row 12
// all the same.
TEST(FindFromViewTest, StartsAtTheScreenInView) {
    SearchRig rig(Manuscript(100, {45, 50, 55}));
    ASSERT_TRUE(rig.Start());
    rig.ShowTop(50);
    PushAsk(rig, '/', "needle");
    rig.Loop();
    EXPECT_EQ(PlacedLine(rig), 50);
    rig.ShowTop(50);
    PushAsk(rig, '?', "");  // Enter on the text of the last search
    rig.Loop();
    EXPECT_EQ(PlacedLine(rig), 45);
}

TEST(FindFromViewTest, PaintsEveryHitOnTheScreen) {
    ImageBuilder b;
    b.Line("ab ab x ab").Line("none").Line("xab");
    for (int n = 4; n <= 30; ++n) b.Line("Line " + std::to_string(n));
    SearchRig rig(b);
    ASSERT_TRUE(rig.Start());
    PushAsk(rig, '/', "AB");
    rig.Loop();
    const std::string painted[] = {"11011000110", "0000", "0110"};
    for (int row = 2; row <= 4; ++row) {
        std::string seen;
        for (int col = 1; col <= static_cast<int>(painted[row - 2].size()); ++col)
            seen += rig.host.display.AttrAt(col, row) == kHit ? '1' : '0';
        EXPECT_EQ(seen, painted[row - 2]) << "row " << row;
    }
}

// Nothing found: the screen stays, and the message stands on the status row
// until the next key, which the line counter does not write over.
TEST(FindFromViewTest, NothingFoundStandsUntilTheNextKey) {
    SearchRig rig(Manuscript(300, {}));
    ASSERT_TRUE(rig.Start());
    rig.ShowTop(50);
    PushAsk(rig, '/', "absent");
    rig.Loop();
    EXPECT_EQ(rig.view().topLine, 50);
    EXPECT_EQ(rig.Row(2), Shown("Line 50"));
    EXPECT_TRUE(StatusRowSays(rig, search::kNotFound)) << rig.StatusRow();
    EXPECT_EQ(rig.Pauses(), 0u);
    rig.host.keys.PushExtended(console::scan::kDown);
    rig.Loop();
    EXPECT_EQ(rig.view().topLine, 51);
    EXPECT_EQ(rig.StatusRow().substr(0, 4), " L: ");
    // n and N with nothing to find again do nothing.
    SearchRig fresh(Manuscript(30, {}));
    ASSERT_TRUE(fresh.Start());
    fresh.host.keys.PushKeys("nN");
    fresh.Loop();
    EXPECT_EQ(fresh.StatusRow().substr(0, 4), " L: ");
}

TEST(FindFromViewTest, EscStopsTheScanAndChangesNothing) {
    SearchRig rig(Manuscript(2000, {10}));
    ASSERT_TRUE(rig.Start());
    rig.ShowTop(30);
    PushAsk(rig, '/', "needle");
    rig.host.keys.PushKey(kEsc);
    rig.Loop();
    EXPECT_EQ(rig.view().topLine, 30);
    EXPECT_EQ(rig.Row(2), Shown("Line 30"));
    EXPECT_EQ(rig.StatusRow().substr(0, 4), " L: ");
}

// The progress counts the lines looked at, wherever the scan began.
TEST(FindFromViewTest, ProgressCountsTheLinesLookedAt) {
    SearchRig rig(Manuscript(2000, {}));
    ASSERT_TRUE(rig.Start());
    rig.ShowTop(30);
    PushAsk(rig, '/', "absent");
    rig.Loop();
    std::vector<std::string> shown;
    for (const std::string& row : rig.recorder.polled_rows)
        if (row.starts_with(" Searching (")) shown.push_back(row.substr(12, 4));
    // Checkpoints at lines 80, 160 ... 2000, then 80 again is not reached.
    ASSERT_EQ(shown.size(), 25u);
    EXPECT_EQ(shown[1], "  2%");  // 50 of 2000 lines at line 80
    EXPECT_EQ(shown[24], " 94%");
}

}  // namespace
}  // namespace tome::testing

namespace tome::testing {
namespace {

// A Unicode manual folds case in any script, and a hit is painted over the
// cells of its characters whatever their widths; the hits on a row may
// differ in length.
struct UnicodeFindCase {
    const char* name;
    std::string text;
    int row;              // the line the hits are on, less one
    std::string painted;  // its cells, 1 for a hit's
};

class UnicodeFindTest : public ::testing::TestWithParam<UnicodeFindCase> {};

TEST_P(UnicodeFindTest, FoldsCaseAndPaintsEveryHitByItsCells) {
    const UnicodeFindCase& c = GetParam();
    ImageBuilder b;
    b.Unicode();
    for (std::string_view line :
         {"Straße und STRASSE", "ΟΔΟΣ και οδος", "Он сказал ПРИВЕТ.", "これは日本語"})
        b.Line(UnicodeLine(line));
    SearchRig rig(b);
    rig.viewer.hooks.RunSectionMenu = nullptr;
    ASSERT_TRUE(rig.Start());
    // Forward from the screen; backward from the hit, round the start.
    for (const char key : {'/', '?'}) {
        rig.ShowTop(1);
        rig.host.keys.PushKey(key);
        rig.host.keys.TypeText(c.text);
        rig.host.keys.PushKey(kEnter);
        rig.Loop();
        SCOPED_TRACE(std::string(1, key));
        EXPECT_EQ(rig.state().foundLine, c.row - 1);
        EXPECT_EQ(StatusRowSays(rig, search::kWrappedToEnd), key == '?') << rig.StatusRow();
        for (int row = 2; row <= 5; ++row) {
            std::string seen;
            for (int col = 1; col <= 18; ++col)
                seen += rig.host.display.AttrAt(col, row) == kHit ? '1' : '0';
            std::string expected = row == c.row ? c.painted : "";
            expected.resize(18, '0');
            EXPECT_EQ(seen, expected) << "row " << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UnicodeFindTest,
    ::testing::Values(UnicodeFindCase{"SharpS", "strasse", 2, "111111000001111111"},
                      UnicodeFindCase{"Sigma", "οδοσ", 3, "1111000001111"},
                      UnicodeFindCase{"Cyrillic", "привет", 4, "00000000001111110"},
                      UnicodeFindCase{"Wide", "日本", 5, "000000111100"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tome::testing
