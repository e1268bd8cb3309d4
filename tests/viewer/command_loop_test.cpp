// Start-up, the command loop with its two key tables and the keys a pager's
// user tries, the quit question, the info panel and the panel of keys, the
// colour change, the repaint and the redraw after a resize.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer_rig.h"

namespace tome::testing {
namespace {

namespace scan = console::scan;

// A key as the keyboard delivers it.
struct Key {
    // True when code is a scan code for PushExtended, false when it is a character for PushKey.
    bool extended;
    std::uint8_t code;
};

// Queues the keys in the given order, so that the loop reads them first to last.
void Push(platform::HeadlessPlatform& host, const std::vector<Key>& keys) {
    for (const Key& k : keys)
        k.extended ? host.keys.PushExtended(k.code) : host.keys.PushKey(k.code);
}

// One key pressed on a 100-line manuscript, with the top line and sideways offset before it and
// the values expected after it.
struct KeyCase {
    const char* name;
    Key key;
    int top, h_offset;  // before
    int expected_top, expected_h_offset;
};

class KeyTableTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTableTest, DispatchesTheKey) {
    const KeyCase& c = GetParam();
    ViewerRig rig(ImageBuilder().Lines(100));
    ASSERT_TRUE(rig.Start());
    rig.view().SetTop(c.top);
    rig.view().hOffset = static_cast<std::uint8_t>(c.h_offset);
    Push(rig.host, {c.key});
    EXPECT_FALSE(rig.Loop());
    EXPECT_EQ(rig.view().topLine, c.expected_top);
    EXPECT_EQ(rig.view().hOffset, c.expected_h_offset);
    // The counter follows after every key.
    const int last = std::min(c.expected_top + 22, 100);
    EXPECT_EQ(std::stoi(rig.Row(25).substr(3, 5)), last);
}

// The numbers follow from 23 lines on screen. A screen moves 22 lines: 10 to 32 and 30 to 8. Half
// a screen moves 11: 10 to 21 and 30 to 19. The end puts the top at 100 - 22 = 78, and half a
// screen from 70 stops there. From 78, or from 90, which is past it, the half-screen key leaves
// the top alone. Tab steps the offset by 8 from 0, Shift+Tab steps it back by 8 from 10, and Left
// steps it back by 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTableTest,
    ::testing::Values(KeyCase{"Down", {true, scan::kDown}, 10, 0, 11, 0},
                      KeyCase{"Space", {false, ' '}, 10, 0, 11, 0},
                      KeyCase{"Up", {true, scan::kUp}, 10, 0, 9, 0},
                      KeyCase{"AltF1ActsAsUp", {true, scan::kAltF1}, 10, 0, 9, 0},
                      KeyCase{"PgDn", {true, scan::kPgDn}, 10, 0, 32, 0},
                      KeyCase{"PgUp", {true, scan::kPgUp}, 30, 0, 8, 0},
                      KeyCase{"Home", {true, scan::kHome}, 30, 0, 1, 0},
                      KeyCase{"CtrlPgUp", {true, scan::kCtrlPgUp}, 30, 0, 1, 0},
                      KeyCase{"CtrlF10ActsAsHome", {true, scan::kCtrlF10}, 30, 0, 1, 0},
                      KeyCase{"End", {true, scan::kEnd}, 1, 0, 78, 0},
                      KeyCase{"CtrlPgDn", {true, scan::kCtrlPgDn}, 1, 0, 78, 0},
                      KeyCase{"ShiftF3", {true, scan::kShiftF3}, 1, 0, 78, 0},
                      KeyCase{"Right", {true, scan::kRight}, 1, 0, 1, 1},
                      KeyCase{"Left", {true, scan::kLeft}, 1, 3, 1, 2},
                      KeyCase{"Tab", {false, 9}, 1, 0, 1, 8},
                      KeyCase{"CtrlRight", {true, scan::kCtrlRight}, 1, 0, 1, 8},
                      KeyCase{"ShiftF1", {true, scan::kShiftF1}, 1, 0, 1, 8},
                      KeyCase{"ShiftTab", {true, scan::kShiftTab}, 1, 10, 1, 2},
                      KeyCase{"CtrlLeft", {true, scan::kCtrlLeft}, 1, 10, 1, 2},
                      KeyCase{"Del", {true, scan::kDel}, 1, 10, 1, 2},
                      KeyCase{"CtrlHomeDoesNothing", {true, scan::kCtrlHome}, 30, 0, 30, 0},
                      KeyCase{"LetterOIsNotEnd", {false, 'O'}, 10, 0, 10, 0},
                      KeyCase{"JIsALineOn", {false, 'j'}, 10, 0, 11, 0},
                      KeyCase{"KIsALineBack", {false, 'k'}, 10, 0, 9, 0},
                      KeyCase{"BIsAScreenBack", {false, 'b'}, 30, 0, 8, 0},
                      KeyCase{"LessThanIsTheStart", {false, '<'}, 30, 0, 1, 0},
                      KeyCase{"GreaterThanIsTheEnd", {false, '>'}, 1, 0, 78, 0},
                      KeyCase{"LowerGIsTheStart", {false, 'g'}, 30, 0, 1, 0},
                      KeyCase{"UpperGIsTheEnd", {false, 'G'}, 1, 0, 78, 0},
                      KeyCase{"CtrlFIsAScreenOn", {false, 6}, 10, 0, 32, 0},
                      KeyCase{"CtrlBIsAScreenBack", {false, 2}, 30, 0, 8, 0},
                      KeyCase{"DIsHalfAScreenOn", {false, 'd'}, 10, 0, 21, 0},
                      KeyCase{"UpperDTooIsHalfAScreenOn", {false, 'D'}, 10, 0, 21, 0},
                      KeyCase{"CtrlDIsHalfAScreenOn", {false, 4}, 10, 0, 21, 0},
                      KeyCase{"HalfAScreenOnStopsAtTheEnd", {false, 'd'}, 70, 0, 78, 0},
                      KeyCase{"HalfAScreenOnAtTheEndDoesNothing", {false, 'd'}, 78, 0, 78, 0},
                      KeyCase{"HalfAScreenOnPastTheEndDoesNothing", {false, 4}, 90, 0, 90, 0},
                      KeyCase{"UIsHalfAScreenBack", {false, 'u'}, 30, 0, 19, 0},
                      KeyCase{"CtrlUIsHalfAScreenBack", {false, 21}, 30, 0, 19, 0},
                      KeyCase{"HalfAScreenBackStopsAtTheStart", {false, 'U'}, 5, 0, 1, 0},
                      KeyCase{"EnterAloneDoesNothing", {false, 13}, 10, 0, 10, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Both letters end the loop without asking, and the key recorded is the upper-case 'Q' either way.
TEST(CommandLoopTest, QEndsTheLoopWithoutAQuestion) {
    for (const char* q : {"Q", "q"}) {
        ViewerRig rig(ImageBuilder().Lines(100));
        ASSERT_TRUE(rig.Start());
        rig.host.keys.PushKeys(q);
        EXPECT_TRUE(rig.Loop()) << q;
        EXPECT_EQ(rig.viewer.LastKey(), 'Q');
    }
    // An extended key with Q's code (PgDn) does not end it.
    ViewerRig rig(ImageBuilder().Lines(100));
    ASSERT_TRUE(rig.Start());
    rig.host.keys.PushExtended('Q');
    EXPECT_FALSE(rig.Loop());
}

// The keys given while the quit question waits, and whether the viewer should exit.
struct QuitCase {
    const char* name;
    std::vector<Key> answer;
    bool quits;
};

class QuitQuestionTest : public ::testing::TestWithParam<QuitCase> {};

// Esc asks the question. The on_idle handler runs while the viewer waits for a key; it records row
// 25 and the cursor, queues the answer, and removes itself so that it runs once. The question
// covers the first 17 columns of the status bar. Column 15 is the 'Y' in "  Quit? (Y/N) Y  ", so
// the cursor sits on the default answer.
TEST_P(QuitQuestionTest, Answers) {
    const QuitCase& c = GetParam();
    ViewerRig rig(ImageBuilder().Lines(100));
    // Set before start so that, on quitting, the screen can be checked for being cleared in this
    // attribute.
    rig.host.display.SetTextAttr(0x1E);  // the shell's attribute
    ASSERT_TRUE(rig.Start());
    const std::string bars = rig.Row(25);
    rig.host.keys.PushKey(27);
    std::string question;
    bool cursor_shown = false;
    int cursor_col = 0;
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        question = host.display.RowText(25);
        cursor_shown = host.display.CursorVisible();
        cursor_col = host.display.CursorColumn();
        Push(host, c.answer);
        host.on_idle = nullptr;
    };
    EXPECT_FALSE(rig.Loop());
    EXPECT_EQ(question, "  Quit? (Y/N) Y  " + bars.substr(17));
    EXPECT_TRUE(cursor_shown);
    EXPECT_EQ(cursor_col, 15);
    if (c.quits) {
        EXPECT_EQ(rig.exit_code, 0);
        // The screen is given back: cleared in the shell's attribute, cursor on.
        EXPECT_EQ(rig.Row(1), std::string(80, ' '));
        EXPECT_EQ(rig.host.display.AttrAt(1, 1), 0x1E);
        EXPECT_TRUE(rig.host.display.CursorVisible());
    } else {
        // When the viewer does not quit, exit_code keeps -1. The status bar comes back as it was,
        // the cursor is hidden again and the text is untouched.
        EXPECT_EQ(rig.exit_code, -1);
        EXPECT_EQ(rig.Row(25), bars);
        EXPECT_FALSE(rig.host.display.CursorVisible());
        EXPECT_EQ(rig.Row(2), Shown("Line 1"));
    }
}

// Enter, Y and y quit; N, n and Esc go back. In "OtherKeysWait", 'x' and Down are swallowed while
// the question stays up, and the final 'n' answers it.
INSTANTIATE_TEST_SUITE_P(
    Keys, QuitQuestionTest,
    ::testing::Values(
        QuitCase{"Enter", {{false, 13}}, true}, QuitCase{"Y", {{false, 'Y'}}, true},
        QuitCase{"LowerY", {{false, 'y'}}, true}, QuitCase{"N", {{false, 'N'}}, false},
        QuitCase{"LowerN", {{false, 'n'}}, false}, QuitCase{"Esc", {{false, 27}}, false},
        QuitCase{"OtherKeysWait", {{false, 'x'}, {true, scan::kDown}, {false, 'n'}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// With two sections the menu hook runs once at start-up, and then once for each of Esc, m, M, F10
// and Ctrl+F7, so the count ends at 1 + 5 = 6.
TEST(CommandLoopTest, EscWithSectionsOpensTheMenu) {
    ViewerRig rig(ImageBuilder().Section("A").Lines(30).Section("B").Lines(30));
    int menus = 0;
    rig.viewer.hooks.RunSectionMenu = [&] { ++menus; };
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(menus, 1);  // the title screen at start-up
    // Ctrl+F7 (scan code 100) is upper-cased to F10's code before F10 is
    // looked for, so it opens the menu too.
    constexpr std::uint8_t kCtrlF7 = 100;
    Push(rig.host, {{false, 27}, {false, 'm'}, {false, 'M'}, {true, scan::kF10}, {true, kCtrlF7}});
    EXPECT_FALSE(rig.Loop());
    EXPECT_EQ(menus, 6);
}

// A single section draws the first page at start-up instead of the menu, and M and F10 do nothing.
TEST(CommandLoopTest, OneSectionNeitherOpensTheMenuNorShowsItAtStart) {
    ViewerRig rig(ImageBuilder().Section("A").Lines(30));
    int menus = 0;
    rig.viewer.hooks.RunSectionMenu = [&] { ++menus; };
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.Row(2), Shown("Line 1"));
    Push(rig.host, {{false, 'M'}, {true, scan::kF10}});
    EXPECT_FALSE(rig.Loop());
    EXPECT_EQ(menus, 0);
}

// The permission byte stored in the manuscript, the keys typed, and how often each hook should
// run.
struct HookCase {
    const char* name;
    int permission;
    std::string keys;
    int searches, files, prints, links;
};

// The cases show what each permission value allows: 3 allows both T and P, 2 allows only T, 1
// allows only P, and 0 allows neither. X reaches the link hook whatever the permission is. Each
// pair of letters counts twice because upper and lower case map to the same command. SearchCommand
// returns false here, so Enter is never armed to repeat.
TEST(CommandLoopTest, CommandsOfLaterModules) {
    const HookCase cases[] = {
        {"Find", 3, "fF", 2, 0, 0, 0},
        // Whether there is a text to repeat is the search's to tell.
        {"Repeat", 3, "rR", 2, 0, 0, 0},
        {"ToFileWhenAllowed", 2, "tTpP", 0, 2, 0, 0},
        {"PrintWhenAllowed", 1, "tTpP", 0, 0, 2, 0},
        {"Both", 3, "tp", 0, 1, 1, 0},
        {"Neither", 0, "tp", 0, 0, 0, 0},
        {"ProgramLink", 0, "xX", 0, 0, 0, 2},
    };
    for (const HookCase& c : cases) {
        ViewerRig rig(ImageBuilder().Lines(30).Permission(static_cast<std::uint8_t>(c.permission)));
        int searches = 0, files = 0, prints = 0, links = 0;
        // Returning false leaves the repeat-on-Enter flag unset; the RepeatOnEnter test relies on
        // a true return instead.
        rig.viewer.hooks.SearchCommand = [&] {
            ++searches;
            return false;
        };
        rig.viewer.hooks.RepeatSearch = [&] { ++searches; };
        rig.viewer.hooks.SendToFile = [&] { ++files; };
        rig.viewer.hooks.PrintCommand = [&] { ++prints; };
        rig.viewer.hooks.PickProgramLink = [&] { ++links; };
        ASSERT_TRUE(rig.Start());
        rig.host.keys.PushKeys(c.keys);
        rig.Loop();
        EXPECT_EQ(searches, c.searches) << c.name;
        EXPECT_EQ(files, c.files) << c.name;
        EXPECT_EQ(prints, c.prints) << c.name;
        EXPECT_EQ(links, c.links) << c.name;
    }
}

// / and ? ask forward and backward; n repeats the way they went, N the other.
TEST(CommandLoopTest, SlashQuestionMarkAndNSearchAsAPagerDoes) {
    ViewerRig rig(ImageBuilder().Lines(30));
    std::string calls;
    rig.viewer.hooks.FindCommand = [&](bool backward) { calls += backward ? "?" : "/"; };
    rig.viewer.hooks.FindAgain = [&](bool reverse) { calls += reverse ? "N" : "n"; };
    rig.viewer.hooks.SearchCommand = [&] {
        calls += "F";
        return false;
    };
    ASSERT_TRUE(rig.Start());
    rig.host.keys.PushKeys("/?nNf");
    rig.Loop();
    EXPECT_EQ(calls, "/?nNF");
}

// With every hook cleared, start-up draws the first page even though there are sections. F, T, P,
// X, M and Esc are then ignored, and Q still ends the loop.
TEST(CommandLoopTest, UnsetHooksDoNothing) {
    ViewerRig rig(ImageBuilder().Lines(30).Section("A").Lines(5).Section("B").Lines(5));
    rig.viewer.hooks = {};
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.Row(2), Shown("Line 1"));
    rig.host.keys.PushKeys("FTPXM\x1bQ");
    EXPECT_TRUE(rig.Loop());
}

// SearchCommand returning true arms repeat-on-Enter. The sequence runs: F, then Enter adds R; F10
// opens the menu and keeps the flag; Enter adds R; Down clears the flag; Enter adds nothing; the R
// key adds the third R. That gives "FRRR" and two menus.
TEST(CommandLoopTest, RepeatOnEnter) {
    ViewerRig rig(ImageBuilder().Lines(30).Section("A").Lines(5).Section("B").Lines(5));
    std::string searches;
    int menus = 0;
    rig.viewer.hooks.SearchCommand = [&] {
        searches += 'F';
        return true;
    };
    rig.viewer.hooks.RepeatSearch = [&] { searches += 'R'; };
    rig.viewer.hooks.RunSectionMenu = [&] { ++menus; };
    ASSERT_TRUE(rig.Start());

    // F, then Enter repeats; F10 leaves the flag; Down clears it, so the
    // next Enter does nothing.
    Push(rig.host, {{false, 'F'},
                    {false, 13},
                    {true, scan::kF10},
                    {false, 13},
                    {true, scan::kDown},
                    {false, 13},
                    {false, 'R'}});
    rig.Loop();
    EXPECT_EQ(searches, "FRRR");
    EXPECT_EQ(menus, 2);  // start-up and F10
    EXPECT_FALSE(rig.viewer.RepeatOnEnter());
}

// Ctrl+L (byte 12) repaints the terminal exactly once, and neither the top line nor rows 1 to 24
// change.
TEST(CommandLoopTest, CtrlLRepaintsTheTerminalAndLeavesTheView) {
    ViewerRig rig(ImageBuilder().Lines(100));
    ASSERT_TRUE(rig.Start());
    rig.view().SetTop(10);
    rig.viewer.page.DrawPage();
    std::vector<std::string> before;
    for (int row = 1; row <= 25; ++row) before.push_back(rig.Row(row));
    rig.host.keys.PushKey(12);
    rig.Loop();
    EXPECT_EQ(rig.host.display.Repaints(), 1);
    EXPECT_EQ(rig.view().topLine, 10);
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(rig.Row(row), before[row - 1]) << row;
}

// Starting from scheme 17, each Alt+C steps to the next scheme and wraps from 18 to 0. Columns 80
// of rows 1 and 25 lie on the two bars; cell (40, 12) lies in the text. Scheme 4 is the first step
// whose message attribute is 0x0F.
TEST(CommandLoopTest, AltCCyclesTheColourSchemes) {
    ViewerRig rig(ImageBuilder().Lines(30).Scheme(17));
    ASSERT_TRUE(rig.Start());
    const struct {
        int scheme;
        std::uint8_t normal, bar, message;
    } steps[] = {{18, 0x6E, 0x40, 0x1F}, {0, 0x07, 0x70, 0x1F}, {1, 0x07, 0x80, 0x1F},
                 {2, 0x07, 0x40, 0x1F},  {3, 0x07, 0x80, 0x1F}, {4, 0x07, 0x1E, 0x0F}};
    for (const auto& step : steps) {
        rig.host.keys.PushExtended(scan::kAltC);
        rig.Loop();
        EXPECT_EQ(rig.image.colourScheme(), step.scheme);
        EXPECT_EQ(rig.viewer.colours.MessageAttr, step.message) << step.scheme;
        EXPECT_EQ(rig.host.display.AttrAt(80, 1), step.bar) << step.scheme;
        EXPECT_EQ(rig.host.display.AttrAt(80, 25), step.bar) << step.scheme;
        EXPECT_EQ(rig.host.display.AttrAt(40, 12), step.normal) << step.scheme;
    }
}

// On the monochrome adapter the stored scheme stays 3, and the title bar keeps 0x70, the bar
// attribute the colours tests give monochrome.
TEST(CommandLoopTest, AltCDoesNothingOnMonochrome) {
    ViewerRig rig(ImageBuilder().Lines(30).Scheme(3), 25, platform::Adapter::kMda);
    ASSERT_TRUE(rig.Start());
    rig.host.keys.PushExtended(scan::kAltC);
    rig.Loop();
    EXPECT_EQ(rig.image.colourScheme(), 3);
    EXPECT_EQ(rig.host.display.AttrAt(1, 1), 0x70);
}

// 'i' opens the panel over rows 6 to 20 (during[5] to during[19]). Each info line is centred in
// the 61 columns inside the box: "First line" has 10 characters, so 25 blanks come before it and
// 26 after. Any key closes the panel, and every row is restored as it was before.
TEST(CommandLoopTest, InfoPanelShowsTheLinesUntilAKey) {
    ViewerRig rig(ImageBuilder().Lines(30).Info("First line").Info("Second"));
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> before;
    for (int row = 1; row <= 25; ++row) before.push_back(rig.Row(row));
    std::vector<std::string> during;
    rig.host.keys.PushKey('i');
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        for (int row = 1; row <= 25; ++row) during.push_back(host.display.RowText(row));
        EXPECT_EQ(host.display.AttrAt(40, 8), 0x1F);
        host.keys.PushKey('z');  // any key closes the panel
        host.on_idle = nullptr;
    };
    rig.Loop();
    ASSERT_EQ(during.size(), 25u);
    EXPECT_EQ(during[5].substr(7, 65), " \xda" + std::string(61, '\xc4') + "\xbf ");
    EXPECT_EQ(during[7].substr(7, 65),
              " \xb3" + std::string(25, ' ') + "First line" + std::string(26, ' ') + "\xb3 ");
    EXPECT_EQ(during[8].substr(36, 6), "Second");
    EXPECT_EQ(during[19].substr(8, 1), "\xc0");
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(rig.Row(row), before[row - 1]) << row;
}

// Both 'h' and 'H' show the panel of keys, running from row 6 to row 21. The 'j' that closes it is
// not acted on, so the top line stays 1. Without program links the panel has no X row, and every
// row is restored afterwards.
TEST(CommandLoopTest, HShowsThePanelOfKeysUntilAKey) {
    for (std::uint8_t key : {'h', 'H'}) {
        ViewerRig rig(ImageBuilder().Lines(30));
        ASSERT_TRUE(rig.Start());
        std::vector<std::string> before;
        for (int row = 1; row <= 25; ++row) before.push_back(rig.Row(row));
        std::vector<std::string> during;
        rig.host.keys.PushKey(key);
        rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
            for (int row = 1; row <= 25; ++row) during.push_back(host.display.RowText(row));
            EXPECT_EQ(host.display.AttrAt(40, 7), 0x1F);
            host.keys.PushKey('j');  // closes the panel, nothing more
            host.on_idle = nullptr;
        };
        rig.Loop();
        ASSERT_EQ(during.size(), 25u) << key;
        EXPECT_EQ(during[5].substr(7, 65), " \xda" + std::string(61, '\xc4') + "\xbf ");
        EXPECT_EQ(during[6].substr(9, 50), "Down, J, Space / Up, K            a line on / back");
        EXPECT_EQ(during[19].substr(9, 6), "Q     ");
        EXPECT_EQ(during[20].substr(8, 1), "\xc0");
        for (const std::string& row : during)
            EXPECT_EQ(row.find("run a program link"), std::string::npos);
        EXPECT_EQ(rig.view().topLine, 1);
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(rig.Row(row), before[row - 1]) << row;
    }
}

// X is listed where a line of the manuscript, on the screen or not, is a
// program link; the box grows by its row.
TEST(CommandLoopTest, ThePanelOfKeysListsXWhereTheManuscriptHasLinks) {
    ImageBuilder builder;
    builder.Lines(60).Line("[X:one] Run one");
    ViewerRig rig(builder);
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> during;
    rig.host.keys.PushKey('h');
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        for (int row = 1; row <= 25; ++row) during.push_back(host.display.RowText(row));
        host.keys.PushKey('j');
        host.on_idle = nullptr;
    };
    rig.Loop();
    ASSERT_EQ(during.size(), 25u);
    EXPECT_EQ(during[16].substr(9, 52), "X                                 run a program link");
    EXPECT_EQ(during[20].substr(9, 6), "Q     ");
    EXPECT_EQ(during[21].substr(8, 1), "\xc0");
    EXPECT_EQ(rig.Row(21), Shown("Line 20"));
}

TEST(CommandLoopTest, ResizeRedrawsAtTheNewRowCount) {
    ViewerRig rig(ImageBuilder().Lines(100));
    ASSERT_TRUE(rig.Start());
    rig.host.keys.PushExtended(scan::kPgDn);  // top line 23
    int idles = 0;
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        if (++idles == 1) host.display.Resize(40);
    };
    rig.Loop();
    EXPECT_FALSE(rig.host.display.ResizePending());
    EXPECT_EQ(rig.view().screenRows, 40);
    EXPECT_EQ(rig.view().topLine, 23);
    EXPECT_EQ(rig.Row(2), Shown("Line 23"));
    EXPECT_EQ(rig.Row(39), Shown("Line 60"));
    EXPECT_EQ(rig.Row(40).substr(0, 14), " L:   60  60% ");
    EXPECT_EQ(rig.Row(1).substr(0, 15), "Test manuscript");

    // Smaller again: the page keeps its top line and the status bar moves up.
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        host.display.Resize(10);
        host.on_idle = [](platform::HeadlessPlatform& h) {
            h.keys.PushExtended(scan::kDown);
            h.on_idle = nullptr;
        };
    };
    rig.Loop();
    EXPECT_EQ(rig.view().screenRows, 10);
    EXPECT_EQ(rig.view().topLine, 24);
    EXPECT_EQ(rig.Row(9), Shown("Line 31"));
    EXPECT_EQ(rig.Row(10).substr(0, 14), " L:   31  31% ");
}

TEST(CommandLoopTest, ResizeDuringACommandRedrawsWhenItEnds) {
    ViewerRig rig(ImageBuilder().Lines(100).Info("Hello"));
    ASSERT_TRUE(rig.Start());
    rig.host.keys.PushKey('I');
    int idles = 0;
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        if (++idles == 1) {
            host.display.Resize(30);
            host.keys.PushKey(' ');  // closes the panel, the resize still waiting
        }
    };
    rig.Loop();
    EXPECT_EQ(rig.view().screenRows, 30);
    EXPECT_EQ(rig.Row(30).substr(0, 4), " L: ");
    EXPECT_EQ(rig.Row(12), Shown("Line 11"));
}

// Titles lose their trailing blanks and are padded to the longest one, "A longer title" at 14
// characters. An all-blank title becomes 14 blanks, and a manuscript without sections has a width
// of 0.
TEST(StartViewerTest, NormalisesTheTitles) {
    ViewerRig rig(ImageBuilder()
                      .Section("Short   ")
                      .Lines(3)
                      .Section("A longer title")
                      .Lines(3)
                      .Section("   ")
                      .Lines(3));
    rig.viewer.hooks = {};  // the first page at once, without the section menu
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.viewer.titleWidth, 14);
    EXPECT_EQ(rig.image.sectionTitles(1), "Short         ");
    EXPECT_EQ(rig.image.sectionTitles(2), "A longer title");
    EXPECT_EQ(rig.image.sectionTitles(3), std::string(14, ' '));

    ViewerRig none(ImageBuilder().Lines(3));
    ASSERT_TRUE(none.Start());
    EXPECT_EQ(none.viewer.titleWidth, 0);
}

// The first screen is drawn at the size there is when the reader starts
// (a manual that takes the terminal's width changes it just before): it
// is not drawn a second time for that change.
TEST(StartViewerTest, DrawsTheFirstScreenOnceAtTheSizeThereIs) {
    ViewerRig rig(ImageBuilder().Lines(100));
    rig.host.display.Resize(30);
    ASSERT_TRUE(rig.Start());
    EXPECT_FALSE(rig.host.display.ResizePending());
    EXPECT_EQ(rig.view().screenRows, 30);
    EXPECT_EQ(rig.Row(30).substr(0, 14), " L:   28  28% ");
}

// Trailing blanks are dropped from the title before it goes to the terminal.
TEST(StartViewerTest, TheDocumentsTitleBecomesTheTerminalsTitle) {
    ViewerRig rig(ImageBuilder().Title("A manual  ").Lines(3));
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.host.display.Title(), "A manual");
}

// For each adapter, on 43 rows: the class is 1 for monochrome, 2 for CGA and 3 otherwise, and
// bright backgrounds are on except on monochrome. The three lines sit on rows 2 to 4 after a
// 3-column margin, so row 5 is blank. LeaveScreen turns bright backgrounds off, shows the cursor,
// restores 0x1E and clears the screen in it.
TEST(StartViewerTest, TakesAndGivesBackTheScreen) {
    for (platform::Adapter adapter :
         {platform::Adapter::kVga, platform::Adapter::kCga, platform::Adapter::kMda}) {
        ViewerRig rig(ImageBuilder().Lines(3).Margin(3), 43, adapter);
        rig.host.display.SetTextAttr(0x1E);
        ASSERT_TRUE(rig.Start());
        EXPECT_EQ(rig.view().screenRows, 43);
        EXPECT_FALSE(rig.host.display.CursorVisible());
        const int expected_class = adapter == platform::Adapter::kMda   ? 1
                                   : adapter == platform::Adapter::kCga ? 2
                                                                        : 3;
        EXPECT_EQ(rig.viewer.AdapterClass(), expected_class);
        EXPECT_EQ(rig.host.display.BrightBackgrounds(), adapter != platform::Adapter::kMda);
        EXPECT_EQ(rig.Row(2), Shown("Line 1", 3));
        EXPECT_EQ(rig.Row(5), std::string(80, ' '));
        EXPECT_EQ(rig.Row(43).substr(0, 4), " L: ");

        rig.viewer.LeaveScreen();
        EXPECT_FALSE(rig.host.display.BrightBackgrounds());
        EXPECT_TRUE(rig.host.display.CursorVisible());
        EXPECT_EQ(rig.host.display.TextAttr(), 0x1E);
        EXPECT_EQ(rig.Row(2), std::string(80, ' '));
        EXPECT_EQ(rig.host.display.AttrAt(1, 2), 0x1E);
    }
}

}  // namespace
}  // namespace tome::testing
