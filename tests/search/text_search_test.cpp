// Text search through the command loop: where a hit is placed, the ranges,
// repeats, matching, the questions and their Esc, and the scan's checkpoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "search_rig.h"
#include "support/coded_bytes.h"

namespace tome::testing {
namespace {

constexpr std::uint8_t kEnter = console::kKeyEnter, kEsc = console::kKeyEsc;

// The status row as a failure leaves it for its pause: cleared, the message
// centred in yellow on black.
std::string FailureRow(const std::string& message) {
    // The message starts at (80 - length) / 2, rounded down. The 39-character repeat message
    // starts at index 20.
    std::string row(80, ' ');
    row.replace((80 - message.size()) / 2, message.size(), message);
    return row;
}

// The hit's line, the topLine the view should get, and the screen row the hit should be drawn on.
struct PlacementCase {
    int hit, top, row;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, PutsTheHitOnItsRowAndPaintsIt) {
    const PlacementCase& c = GetParam();
    SearchRig rig(Manuscript(100, {c.hit}));
    ASSERT_TRUE(rig.Start());
    // The view is moved away first, so the placement does not come from where the view was.
    rig.ShowTop(50);
    rig.PushFind("NEEDLE");
    rig.Loop();
    EXPECT_EQ(rig.view().topLine, c.top);
    EXPECT_EQ(rig.view().topIndex, c.top - 1);
    // The next search resumes one line past the hit.
    EXPECT_EQ(rig.state().ResumeLine, c.hit + 1);
    const std::string text = "Line " + std::to_string(c.hit) + " a needle here";
    EXPECT_EQ(rig.Row(c.row), Shown(text));
    const int first = static_cast<int>(text.find("needle")) + 1;
    // One column on each side of the six-letter word is checked as well, so the paint must not
    // spill over.
    for (int col = first - 1; col <= first + 6; ++col)
        EXPECT_EQ(rig.host.display.AttrAt(col, c.row),
                  col >= first && col < first + 6 ? kHit : 0x07)
            << "column " << col;
    // Rows below the last line stay blank; the bars are whole again.
    if (c.hit == 100) {
        EXPECT_EQ(rig.Row(13), std::string(80, ' '));
    }
    EXPECT_EQ(rig.Row(25).substr(0, 4), " L: ");
}

// The cases follow topLine = max(1, hit - 10) and row = hit - topLine + 2. Hit 10 gives top 1 and
// row 11. Hit 12 gives top 2 and row 12. Hit 100 gives top 90, which fills rows 2 to 12 and leaves
// the rows below blank.
INSTANTIATE_TEST_SUITE_P(Lines, PlacementTest,
                         ::testing::Values(PlacementCase{1, 1, 2}, PlacementCase{10, 1, 11},
                                           PlacementCase{11, 1, 12}, PlacementCase{12, 2, 12},
                                           PlacementCase{100, 90, 12}),
                         [](const auto& info) { return "Line" + std::to_string(info.param.hit); });

TEST(TextSearchTest, LocalSearchesTheSectionInViewGlobalTheWholeManuscript) {
    ImageBuilder b;
    b.Section("First");
    for (int n = 1; n <= 50; ++n) b.Line(n == 20 ? "needle 20" : "x");
    b.Section("Second");
    for (int n = 51; n <= 100; ++n) b.Line(n == 70 ? "needle 70" : "x");
    SearchRig rig(b);
    rig.viewer.hooks.RunSectionMenu = nullptr;  // the first page at once
    ASSERT_TRUE(rig.Start());
    // Line 70 is on the screen, yet the scan starts at the range's first line.
    rig.ShowTop(65);
    rig.PushFind("needle", 'L');
    rig.Loop();
    // The local scan runs from 51 and meets 70 first, which is placed ten lines below the top.
    EXPECT_EQ(rig.view().topLine, 60);
    EXPECT_FALSE(rig.state().SearchGlobal);
    EXPECT_EQ(rig.state().range.RangeFirst, 51);
    EXPECT_EQ(rig.state().range.RangeLast, 100);

    rig.PushFind("needle", 'G');
    rig.Loop();
    EXPECT_EQ(rig.view().topLine, 10);
    EXPECT_TRUE(rig.state().SearchGlobal);
    EXPECT_EQ(rig.state().range.RangeFirst, 1);
    EXPECT_EQ(rig.state().range.RangeLast, 100);
}

TEST(TextSearchTest, RepeatAndEnterSearchOnUntilNothingIsLeft) {
    SearchRig rig(Manuscript(250, {5, 30, 200}));
    ASSERT_TRUE(rig.Start());
    rig.PushFind("needle");
    rig.Loop();
    EXPECT_EQ(rig.view().topLine, 1);
    // After a hit, Enter in the text view is taken as a repeat.
    EXPECT_TRUE(rig.viewer.RepeatOnEnter());

    rig.host.keys.PushKey(kEnter);
    rig.Loop();
    EXPECT_EQ(rig.view().topLine, 20);
    rig.host.keys.PushKey(kEnter);
    rig.Loop();
    EXPECT_EQ(rig.view().topLine, 190);
    EXPECT_EQ(rig.state().ResumeLine, 201);
    EXPECT_EQ(rig.Pauses(), 0u);

    rig.host.keys.PushKey('r');
    rig.Loop();
    EXPECT_EQ(rig.view().topLine, 190);
    EXPECT_EQ(rig.recorder.paused_row, FailureRow("- Repeat (global) search unsuccessful -"));
    EXPECT_EQ(rig.state().ResumeLine, 201);
}

struct FailureCase {
    const char* name;
    bool repeat, global;
    const char* message;
};

class FailureTest : public ::testing::TestWithParam<FailureCase> {};

// A repeat after a hit on the range's last line reports at once; a new
// search for a missing text reports after the whole range. The view stays.
TEST_P(FailureTest, ShowsTheMessageForItsPause) {
    const FailureCase& c = GetParam();
    ImageBuilder b;
    b.Section("First").Lines(50).Section("Second").Lines(49).Line("needle");
    SearchRig rig(b);
    rig.viewer.hooks.RunSectionMenu = nullptr;  // the first page at once
    ASSERT_TRUE(rig.Start());
    rig.ShowTop(60);
    const std::uint8_t scope = c.global ? 'G' : 'L';
    if (c.repeat) {
        rig.PushFind("needle", scope);
        rig.Loop();
        ASSERT_EQ(rig.view().topLine, 90);
        rig.recorder.polled_rows.clear();
        rig.host.keys.PushKey('R');
    } else {
        rig.PushFind("absent", scope);
    }
    const int top = rig.view().topLine;
    rig.Loop();

    EXPECT_EQ(rig.recorder.paused_row, FailureRow(c.message));
    // The message starts at its first '-', since the rest of the row is blank.
    const std::size_t first = rig.recorder.paused_row.find('-');
    for (std::size_t col = 0; col < 80; ++col) {
        const bool in_message = col >= first && col < first + std::string(c.message).size();
        EXPECT_EQ(rig.recorder.paused_attrs[col], in_message ? 0x0E : 0x07) << "column " << col + 1;
    }
    // Each failure makes exactly one pause, of 1500, and no other delay.
    EXPECT_EQ(rig.host.clock.Delays(), std::vector<int>{1500});
    EXPECT_EQ(rig.view().topLine, top);
    EXPECT_EQ(rig.Row(25).substr(0, 4), " L: ");
    EXPECT_FALSE(rig.viewer.decoder.LineIsBlock);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FailureTest,
    ::testing::Values(
        FailureCase{"RepeatGlobal", true, true, "- Repeat (global) search unsuccessful -"},
        FailureCase{"RepeatLocal", true, false, "- Repeat (local) search unsuccessful -"},
        FailureCase{"Global", false, true, "- Global search unsuccessful -"},
        FailureCase{"Local", false, false, "- Local search unsuccessful -"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MatchCase {
    const char* name;
    std::vector<std::string> lines;  // coded
    std::string text;                // the search text, as the prompt's default
    bool found;
};

class MatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTest, MatchesThePlainTextIgnoringTheCaseOfLetters) {
    const MatchCase& c = GetParam();
    ImageBuilder b;
    for (const std::string& line : c.lines) b.Line(line);
    SearchRig rig(b);
    rig.viewer.hooks.RunSectionMenu = nullptr;  // the first page at once
    ASSERT_TRUE(rig.Start());
    // The default is taken with Enter; bytes above 127 cannot be typed.
    rig.search.SetSearch(c.text, true);
    // F opens the text prompt, Enter takes the default just set, and G answers the scope question.
    rig.host.keys.PushKeys("F\rG");
    rig.Loop();
    // Upper-casing changes no length, so the key is as long as the text. This holds for the empty
    // text too.
    EXPECT_EQ(rig.state().SearchKey.size(), c.text.size());
    EXPECT_EQ(rig.state().ResumeLine, c.found ? 2 : 0);
    // Only a miss shows a failure message, and with it its one pause.
    EXPECT_EQ(rig.Pauses(), c.found ? 0u : 1u);
}

// The searched text keeps what the page hides: screen-only prefixes, link markers and tildes.
// Highlight codes drop out, while phrases and block-line runs are expanded. A tab counts as eight
// spaces. Case is folded only for the letters a to z, so bytes above 127 must match exactly. A
// match never spans two lines, and an empty text finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, MatchTest,
    ::testing::Values(MatchCase{"LowerFindsUpper", {"HELLO World"}, "hello world", true},
                      MatchCase{"UpperFindsLower", {"hello"}, "HeLLo", true},
                      MatchCase{"AccentedMatchesItself",
                                {"\x01"
                                 "caf\x82"},
                                "CAF\x82",
                                true},
                      MatchCase{"AccentedCaseIsNotFolded",
                                {"\x01"
                                 "caf\x82"},
                                "caf\x90",
                                false},
                      MatchCase{"AccentedCaseIsNotFoldedBack",
                                {"\x01"
                                 "CAF\x90"},
                                "caf\x82",
                                false},
                      MatchCase{"TabIsEightSpaces", {"a\tb"}, "A        B", true},
                      MatchCase{"TabIsNotOneSpace", {"a\tb"}, "a b", false},
                      MatchCase{"InsideScreenOnlyPrefix", {"-C-secret"}, "-c-SEC", true},
                      MatchCase{"InsideLinkMarker", {"[Xprog.exe]run"}, "prog.exe]", true},
                      MatchCase{"TildeStaysInTheText", {"page~break"}, "e~b", true},
                      MatchCase{"HighlightCodesLeftOut",
                                {"high\x03light\x04"
                                 "ed"},
                                "highlighted",
                                true},
                      MatchCase{"PhrasesExpanded", {"go\x7fhere"}, "go from here", true},
                      MatchCase{"BlockLineRuns",
                                {std::string("\x00"
                                             "x\x03"
                                             "y\x02",
                                             5)},
                                "xxxyy",
                                true},
                      MatchCase{"NeverAcrossLines", {"abc", "def"}, "cd", false},
                      MatchCase{"EmptyTextNeverMatches", {"abc"}, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextSearchTest, EmptyTextReportsFailureAndCannotBeRepeated) {
    // Two hundred lines with no needle. The prompt's default is empty, so Enter searches for
    // nothing.
    SearchRig rig(Manuscript(200, {}));
    ASSERT_TRUE(rig.Start());
    rig.host.keys.PushKeys("F\rG");
    rig.Loop();
    EXPECT_EQ(rig.recorder.paused_row, FailureRow("- Global search unsuccessful -"));
    // Even after the failure, Enter stays bound to repeat.
    EXPECT_TRUE(rig.viewer.RepeatOnEnter());
    // Enter turned into R, then R itself: neither searches.
    rig.host.keys.PushKeys("\rR");
    rig.Loop();
    // The count stays at the one pause of the first failure.
    EXPECT_EQ(rig.Pauses(), 1u);
}

TEST(TextSearchTest, EscAtTheTextPromptSearchesNothing) {
    SearchRig rig(Manuscript(100, {40}));
    ASSERT_TRUE(rig.Start());
    rig.PushFind("needle");
    rig.Loop();
    const search::SearchState& s = rig.state();
    ASSERT_EQ(s.ResumeLine, 41);
    ASSERT_TRUE(rig.viewer.RepeatOnEnter());
    // The range and view are changed by hand, so any change made by the Esc would show.
    rig.search.SetRange({3, 9});
    rig.ShowTop(30);
    const std::string bars = rig.Row(25);
    rig.host.keys.PushKeys("Fother");
    rig.host.keys.PushKey(kEsc);
    rig.Loop();
    EXPECT_EQ(s.SearchText, "needle");
    EXPECT_EQ(s.SearchKey, "NEEDLE");
    // Esc drops the repeat binding, but the last search's text, key, ResumeLine and range are
    // kept.
    EXPECT_FALSE(rig.viewer.RepeatOnEnter());
    EXPECT_EQ(s.ResumeLine, 41);
    EXPECT_EQ(rig.state().range.RangeFirst, 3);
    EXPECT_EQ(rig.state().range.RangeLast, 9);
    EXPECT_EQ(rig.view().topLine, 30);
    EXPECT_EQ(rig.Pauses(), 0u);
    // The status bar is redrawn exactly as before.
    EXPECT_EQ(rig.Row(25), bars);
}

TEST(TextSearchTest, EscAtTheScopeQuestionSetsTheRangeAndLeavesARepeatPending) {
    ImageBuilder b;
    b.Section("First").Lines(50).Section("Second").Lines(20).Line("needle").Lines(29);
    SearchRig rig(b);
    rig.viewer.hooks.RunSectionMenu = nullptr;  // the first page at once
    ASSERT_TRUE(rig.Start());
    // The prompt is given an empty default, so the typed "needle" is the only text.
    rig.search.SetSearch("", false);
    const search::SearchState& s = rig.state();
    rig.ShowTop(60);
    std::string question;
    int cursor = 0;
    bool cursor_shown = false;
    rig.host.keys.PushKeys("Fneedle\r");
    // on_idle runs while the scope question waits for a key. It records the row and cursor, queues
    // the keys, and clears itself so it acts only once.
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        question = host.display.RowText(25).substr(0, 31);
        cursor = host.display.CursorColumn();
        cursor_shown = host.display.CursorVisible();
        // Other keys, extended ones too, are passed over.
        host.keys.PushKey('x');
        host.keys.PushExtended(console::scan::kUp);
        host.keys.PushKey(kEsc);
        host.on_idle = nullptr;
    };
    rig.Loop();
    EXPECT_EQ(question, " <G>lobal or <L>ocal search? L ");
    // Column 30 is the "L" of the default answer at the end of the question.
    EXPECT_EQ(cursor, 30);
    EXPECT_TRUE(cursor_shown);
    // The cursor is hidden again once the question closes.
    EXPECT_FALSE(rig.host.display.CursorVisible());
    EXPECT_EQ(s.SearchText, "needle");
    EXPECT_EQ(s.SearchKey, "NEEDLE");
    EXPECT_FALSE(s.SearchGlobal);
    EXPECT_EQ(rig.state().range.RangeFirst, 51);
    EXPECT_EQ(rig.state().range.RangeLast, 100);
    EXPECT_TRUE(rig.viewer.RepeatOnEnter());
    EXPECT_EQ(rig.view().topLine, 60);
    EXPECT_EQ(rig.Pauses(), 0u);
    EXPECT_EQ(rig.Row(25).substr(0, 4), " L: ");

    // Enter in the text view repeats: before any hit, from the range's start.
    rig.host.keys.PushKey(kEnter);
    rig.Loop();
    EXPECT_EQ(rig.view().topLine, 61);
    EXPECT_EQ(s.ResumeLine, 72);
}

// Keys waiting at a checkpoint are taken; only a plain Esc stops the scan,
// and then nothing changes.
struct StopCase {
    const char* name;
    // A 0 is followed by the extended key's scan code.
    std::vector<std::uint8_t> keys;  // 0 starts an extended key
    bool stopped;
};

class StopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopTest, EscStopsALongScan) {
    const StopCase& c = GetParam();
    // Two thousand lines with no hit make a scan long enough to reach checkpoints.
    SearchRig rig(Manuscript(2000, {}));
    ASSERT_TRUE(rig.Start());
    rig.ShowTop(30);
    rig.PushFind("absent");
    // These keys are queued after the search's own keys, so they are still waiting when the scan
    // reaches a checkpoint.
    for (std::uint8_t k : c.keys) rig.host.keys.PushKey(k);
    rig.Loop();
    // Every queued key was taken by the scan, none by the command loop.
    EXPECT_EQ(rig.host.keys.KeysLeft(), 0u);
    // A stopped scan shows no failure message, so it makes no pause. One that runs to the end
    // makes exactly one.
    EXPECT_EQ(rig.Pauses(), c.stopped ? 0u : 1u);
    EXPECT_EQ(rig.view().topLine, 30);
    EXPECT_EQ(rig.state().ResumeLine, 0);
    EXPECT_EQ(rig.Row(2), Shown("Line 30"));
    EXPECT_EQ(rig.Row(25).substr(0, 4), " L: ");
}

// In {0, 27} the 27 is an extended key's scan code, not a plain Esc, so it does not stop the scan.
INSTANTIATE_TEST_SUITE_P(Keys, StopTest,
                         ::testing::Values(StopCase{"PlainEsc", {kEsc}, true},
                                           StopCase{"OtherKeyThrownAway", {'x'}, false},
                                           StopCase{"ExtendedKeyThrownAway", {0, 27}, false},
                                           StopCase{"EscAfterAnotherKey", {'x', kEsc}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The progress between the parentheses, as the next checkpoint finds it.
std::vector<std::string> Progress(const Recorder& host) {
    std::vector<std::string> shown;
    for (const std::string& row : host.polled_rows)
        if (row.starts_with(" Searching (")) shown.push_back(row.substr(12, 4));
    return shown;
}

TEST(TextSearchTest, ProgressRoundsHalvesUp) {
    SearchRig rig(Manuscript(200, {}));
    ASSERT_TRUE(rig.Start());
    rig.PushFind("absent");
    rig.Loop();
    // Checkpoints at 80 and 160: 79 of 200 lines is 39.5 per cent.
    EXPECT_EQ(Progress(rig.recorder), (std::vector<std::string>{"    ", " 40%"}));
}

TEST(TextSearchTest, RepeatFromInFrontOfTheRangeShowsZeroUntilItGetsThere) {
    SearchRig rig(Manuscript(400, {5, 350}));
    ASSERT_TRUE(rig.Start());
    rig.PushFind("needle");
    rig.Loop();
    ASSERT_EQ(rig.state().ResumeLine, 6);
    // A range as the output range question may leave it.
    rig.search.SetRange({100, 300});
    rig.host.keys.PushKey('R');
    rig.Loop();
    // Checkpoints at 80, 160, 240: (160 - 100) / 201 is 29.9 per cent.
    EXPECT_EQ(Progress(rig.recorder), (std::vector<std::string>{"    ", "  0%", " 30%"}));
    EXPECT_EQ(rig.recorder.paused_row, FailureRow("- Repeat (global) search unsuccessful -"));
}

TEST(TextSearchTest, RepeatSkipsTheCheckpointOnItsFirstLine) {
    SearchRig rig(Manuscript(300, {159, 200}));
    ASSERT_TRUE(rig.Start());
    rig.PushFind("needle");
    rig.Loop();
    ASSERT_EQ(rig.state().ResumeLine, 160);
    rig.host.keys.PushKey('R');
    rig.host.keys.PushKey(kEsc);
    rig.Loop();
    EXPECT_EQ(rig.state().ResumeLine, 201);
}

TEST(TextSearchTest, LocalSearchWithoutACheckpointCannotBeStopped) {
    ImageBuilder b;
    b.Section("A").Lines(80).Section("B").Lines(79).Section("C").Lines(10);
    SearchRig rig(b);
    rig.viewer.hooks.RunSectionMenu = nullptr;  // the first page at once
    ASSERT_TRUE(rig.Start());
    // The view sits in B, whose local range holds neither 80 nor 160, so the scan meets no
    // checkpoint.
    rig.ShowTop(81);
    rig.PushFind("absent", 'L');
    rig.host.keys.PushKey(kEsc);
    int menus = 0;
    // The hook is swapped in after Start, so it counts only menus opened by the Esc.
    rig.viewer.hooks.RunSectionMenu = [&] { ++menus; };
    rig.Loop();
    // The Esc waited for the command loop, which opened the menu with it.
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(rig.state().range.RangeFirst, 81);
    EXPECT_EQ(rig.state().range.RangeLast, 159);
    EXPECT_EQ(rig.recorder.paused_row, FailureRow("- Local search unsuccessful -"));
    EXPECT_TRUE(Progress(rig.recorder).empty());
}

TEST(TextSearchTest, PaintsTheHitInTheAdaptersHitColours) {
    for (const auto adapter : {platform::Adapter::kMda, platform::Adapter::kVga}) {
        SearchRig rig(ImageBuilder().Lines(20).Line("hello world"), 25, adapter);
        ASSERT_TRUE(rig.Start());
        rig.PushFind("world");
        rig.Loop();
        // The hit attribute depends on the adapter: 0x70 on MDA and 0x30 on VGA.
        EXPECT_EQ(rig.host.display.AttrAt(7, 12), adapter == platform::Adapter::kMda ? 0x70 : 0x30);
    }
}

TEST(TextSearchTest, PaintsOnlyTheCellsThatShowTheHit) {
    // The same layout as SearchPaintsOnlyTheShownCells: margin 5 and hOffset 3 put WORLD in
    // columns 9 to 13.
    SearchRig rig(ImageBuilder().Margin(5).Lines(20).Line("hello world").Lines(10));
    ASSERT_TRUE(rig.Start());
    rig.view().hOffset = 3;
    rig.PushFind("world");
    rig.Loop();
    ASSERT_EQ(rig.view().topLine, 11);
    EXPECT_EQ(rig.Row(12).substr(0, 14), "\xAE hello world ");
    for (int col = 1; col <= 80; ++col)
        EXPECT_EQ(rig.host.display.AttrAt(col, 12), col >= 9 && col <= 13 ? 0x30 : 0x07) << col;
    EXPECT_EQ(rig.view().hOffset, 3);
}

// A scan through a large manuscript, F's or /'s, in the large or the
// Unicode form, gives back the text it has passed, a stretch at a time, and
// keeps where it ends.
TEST(TextSearchTest, AScanGivesBackTheTextItPassed) {
    constexpr int kLines = 30000;
    const struct {
        const char* name;
        bool unicode;
        std::uint8_t command;
    } cases[] = {{"F, large", false, 'F'},
                 {"F, Unicode", true, 'F'},
                 {"/, large", false, '/'},
                 {"/, Unicode", true, '/'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBuilder b = Manuscript(kLines, {});
        SearchRig rig(c.unicode ? b.Unicode() : b.Large());
        const std::uint8_t* stream = rig.image.stream();
        const std::size_t size = rig.image.streamSize();
        std::vector<bool> given(size, false);
        // Each released span inside the stream is marked. A release outside it is ignored.
        rig.image.SetPageRelease([&](const std::uint8_t* data, std::size_t n) {
            if (data < stream || data + n > stream + size) return;
            std::fill_n(given.begin() + (data - stream), n, true);
        });
        ASSERT_TRUE(rig.Start());
        // F asks the scope question, which PushFind answers. The / command takes the text and
        // Enter directly.
        if (c.command == 'F') {
            rig.PushFind("absent");
        } else {
            rig.host.keys.PushKey(c.command);
            rig.host.keys.PushKeys("absent");
            rig.host.keys.PushKey(console::kKeyEnter);
        }
        rig.Loop();
        if (c.command == 'F')
            ASSERT_EQ(rig.recorder.paused_row, FailureRow("- Global search unsuccessful -"));
        else
            ASSERT_NE(rig.StatusRow().find(search::kNotFound), std::string::npos);
        // Given back from the start up to at most a stretch behind the last
        // checkpoint.
        const std::size_t last_checkpoint = rig.image.lineOffsets(kLines / 80 * 80);
        const auto first_kept =
            static_cast<std::size_t>(std::find(given.begin(), given.end(), false) - given.begin());
        // The scan keeps at most one stretch before the last checkpoint, and nothing is released
        // past that checkpoint.
        EXPECT_GE(first_kept, last_checkpoint - viewer::PassedPages::kStretch);
        EXPECT_LE(first_kept, last_checkpoint);
        // The released count equals the first kept offset, so everything released forms one
        // unbroken run from the stream's start.
        EXPECT_EQ(static_cast<std::size_t>(std::count(given.begin(), given.end(), true)),
                  first_kept);
    }
}

}  // namespace
}  // namespace tome::testing

namespace tome::testing {
namespace {

struct UnicodeHitCase {
    const char* name;
    std::string text;
    int row, first, last;  // the hit's cells
};

class UnicodeSearchTest : public ::testing::TestWithParam<UnicodeHitCase> {};

TEST_P(UnicodeSearchTest, FindsFoldedWholeCharactersAndPaintsTheirCells) {
    const UnicodeHitCase& c = GetParam();
    ImageBuilder b;
    b.Unicode();
    // The four lines sit on rows 2 to 5.
    for (std::string_view line : {"Straße", "Он сказал ПРИВЕТ.", "これは日本語", "o\u0308 o"})
        b.Line(UnicodeLine(line));
    SearchRig rig(b);
    rig.viewer.hooks.RunSectionMenu = nullptr;
    ASSERT_TRUE(rig.Start());
    rig.search.SetSearch(c.text, true);
    rig.host.keys.PushKeys("F\rG");
    rig.Loop();
    EXPECT_EQ(rig.state().ResumeLine, c.row);  // the hit's line is its row less one
    for (int col = 1; col <= 20; ++col)
        EXPECT_EQ(rig.host.display.AttrAt(col, c.row),
                  col >= c.first && col <= c.last ? kHit : 0x07)
            << "column " << col;
}

// "Он сказал " takes 10 cells, so ПРИВЕТ fills 11 to 16. "これは" takes 6 cells at two per character,
// so 日本 fills 7 to 10. The first o carries a combining mark, so the hit is the bare o in cell 3.
INSTANTIATE_TEST_SUITE_P(Texts, UnicodeSearchTest,
                         ::testing::Values(UnicodeHitCase{"SharpS", "STRASSE", 2, 1, 6},
                                           UnicodeHitCase{"Cyrillic", "привет", 3, 11, 16},
                                           UnicodeHitCase{"Wide", "日本", 4, 7, 10},
                                           UnicodeHitCase{"NotInsideAMarkedLetter", "O", 5, 3, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tome::testing
