// The section menu's filter: the titles it leaves, titles cut to a column,
// and the filter line in the menu.
#include "menu/menu_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/viewer_rig.h"

namespace tome::testing {
namespace {

namespace scan = console::scan;

ImageBuilder Titled(const std::vector<std::string>& titles, int lines = 3) {
    ImageBuilder b;
    for (const std::string& title : titles) b.Section(title).Lines(lines);
    return b;
}

TEST(MenuFilterTest, LeavesTheTitlesThatHoldTheTextIgnoringCase) {
    std::vector<std::uint8_t> bytes =
        Titled({"Gamma rays", "Alpha", "GAMMA", "Omega", "\x82t\x82"}).Build();  // "été"
    const viewer::ManuscriptImage image(bytes.data(), bytes.size());
    menu::MenuFilter filter(image);
    const struct {
        const char* text;
        std::vector<int> shown;
    } steps[] = {
        {"", {1, 2, 3, 4, 5}}, {"g", {1, 3, 4}}, {"ga", {1, 3, 4}}, {"gam", {1, 3}},
        {"gamma ", {1}},       {"gamma x", {}},  {"ga", {1, 3, 4}}, {"A R", {1}},
        {"\x82t", {5}},        {"\x90T", {}},  // accented letters match as they are
        {"", {1, 2, 3, 4, 5}},
    };
    for (const auto& step : steps) {
        filter.SetText(step.text);
        EXPECT_EQ(filter.shown(), step.shown) << step.text;
        EXPECT_EQ(filter.text(), step.text);
    }
}

// In a Unicode manual titles of any script match with their case folded,
// and a cut never splits a character, wide ones taking two columns.
TEST(MenuFilterTest, AUnicodeManualFoldsAnyScriptAndCutsWholeCharacters) {
    std::vector<std::uint8_t> bytes = Titled({"\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1", "STRASSE",
                                              "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe9"
                                              "\x95\xb7\xe3\x81\x84\xe9\xa1\x8c"})
                                          .Unicode()
                                          .Build();
    const viewer::ManuscriptImage image(bytes.data(), bytes.size());
    menu::MenuFilter filter(image);
    filter.SetText("\xce\xb1\xce\x98");  // "αΘ" in "Αθήνα"
    EXPECT_EQ(filter.shown(), std::vector<int>{1});
    filter.SetText("stra\xc3\x9f");  // "straß" folds as "strass"
    EXPECT_EQ(filter.shown(), std::vector<int>{2});
    // Seven wide characters in 10 columns: four, then the ellipsis.
    EXPECT_EQ(menu::ColumnTitle(image, 3, 10, false),
              "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe2\x80\xa6");
}

TEST(MenuFilterTest, CutTitlesEndInAnEllipsisAndAreToldApartByNumber) {
    std::vector<std::uint8_t> bytes = Titled({
                                                 "aarch64-linux-gnu-gcc-12",
                                                 "Short",
                                                 "aarch64-linux-gnu-gcc-13",
                                                 "A title of exactly 22 c",
                                                 "A title of exactly 22",
                                                 "Another long title, cut once",
                                             })
                                          .Build();
    const viewer::ManuscriptImage image(bytes.data(), bytes.size());
    const std::vector<bool> alike = menu::TitlesCutAlike(image, 22);
    EXPECT_EQ(alike, (std::vector<bool>{false, true, false, true, false, false, false}));
    const std::string shown[] = {
        "aarch64-linux-gnu-g\xe2\x80\xa6 1",
        "Short",
        "aarch64-linux-gnu-g\xe2\x80\xa6 3",
        "A title of exactly 22\xe2\x80\xa6",
        "A title of exactly 22",
        "Another long title, c\xe2\x80\xa6",
    };
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(menu::ColumnTitle(image, k, 22, alike[static_cast<std::size_t>(k)]),
                  shown[k - 1]);
}

// A key is ordinary, or extended when `extended`.
struct Key {
    bool extended;
    std::uint8_t code;
};
Key Plain(std::uint8_t code) {
    return {false, code};
}

// Runs the menu from start-up through steps of keys: the screen's rows are
// kept as each step finds them, and the last step's keys end the run.
std::vector<std::vector<std::string>> RunSteps(ViewerRig& rig,
                                               const std::vector<std::vector<Key>>& steps,
                                               bool start = true) {
    std::vector<std::vector<std::string>> screens;
    std::size_t next = 0;
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        std::vector<std::string> rows;
        for (int r = 1; r <= 25; ++r) rows.push_back(host.display.RowText(r));
        screens.push_back(rows);
        if (next == steps.size()) {
            host.on_idle = nullptr;
            return;
        }
        for (const Key& k : steps[next++]) {
            if (k.extended)
                host.keys.PushExtended(k.code);
            else
                host.keys.PushKey(k.code);
        }
    };
    if (start)
        rig.Start();
    else
        rig.Loop();
    rig.host.on_idle = nullptr;
    return screens;
}

std::vector<Key> Typed(std::string_view text) {
    std::vector<Key> keys;
    for (const char c : text) keys.push_back(Plain(static_cast<std::uint8_t>(c)));
    return keys;
}

bool Holds(const std::string& row, std::string_view text) {
    return row.find(text) != std::string::npos;
}

// The filter line narrows the menu as it is typed; the arrows move among
// what is left, Backspace widens it again, and Enter opens the section.
TEST(MenuFilterTest, TheFilterLineNarrowsTheMenuAndEnterOpensTheSection) {
    std::vector<std::string> titles;
    for (int i = 1; i <= 40; ++i) titles.push_back("Topic " + std::to_string(i));
    titles[29] = "The one to find";
    ViewerRig rig(Titled(titles));
    constexpr std::uint8_t kBackspace = console::kKeyBackspace;
    std::vector<Key> widen(4, Plain(kBackspace));
    const std::vector<Key> type_e_one = Typed("e ONE");
    widen.insert(widen.end(), type_e_one.begin(), type_e_one.end());
    const auto screens = RunSteps(rig, {
                                           Typed("/"),
                                           Typed("q"),  // Q types, it does not quit
                                           {Plain(kBackspace), Plain('c'), Plain(' '), Plain('1')},
                                           Typed("X"),
                                           {Plain(console::kKeyEnter)},  // with nothing left
                                           widen,
                                           {Plain(console::kKeyEnter)},
                                       });
    ASSERT_EQ(screens.size(), 7u);
    EXPECT_TRUE(Holds(screens[1][24], " Filter: _  Enter opens, Esc clears ")) << screens[1][24];
    EXPECT_TRUE(Holds(screens[1][2], "Topic 1 ")) << screens[1][2];
    EXPECT_TRUE(Holds(screens[2][24], " Filter: q_  - no title holds this text - "))
        << screens[2][24];
    for (int row = 2; row < 24; ++row) EXPECT_FALSE(Holds(screens[2][row], "Topic")) << row;
    // Topic 1 and 10 to 19 are left, a page of three columns from row 3.
    EXPECT_TRUE(Holds(screens[3][24], " Filter: c 1_ ")) << screens[3][24];
    EXPECT_TRUE(Holds(screens[3][2], "Topic 1 ")) << screens[3][2];
    EXPECT_TRUE(Holds(screens[3][3], "Topic 10 ")) << screens[3][3];
    EXPECT_TRUE(Holds(screens[3][12], "Topic 19 ")) << screens[3][12];
    EXPECT_FALSE(Holds(screens[3][13], "Topic")) << screens[3][13];
    EXPECT_TRUE(Holds(screens[5][24], " Filter: c 1X_ "));  // Enter did nothing
    EXPECT_TRUE(Holds(screens[6][2], "The one to find")) << screens[6][2];
    EXPECT_EQ(rig.view().topLine, 88);  // section 30
    EXPECT_EQ(rig.reader.section_menu.MenuSelection, 30);
}

// Down moves the highlight among the titles left; Esc clears the filter and
// gives back the whole menu with the highlight where it was moved; a second
// Esc leaves the menu.
TEST(MenuFilterTest, EscClearsTheFilter) {
    ViewerRig rig(Titled({"Alpha", "Beta", "Gamma", "Delta"}));
    const auto screens = RunSteps(rig, {Typed("/ta"),
                                        {{true, scan::kDown}},
                                        {Plain(console::kKeyEsc)},
                                        {Plain(console::kKeyEsc)}});
    ASSERT_EQ(screens.size(), 4u);
    EXPECT_TRUE(Holds(screens[3][24], "Select with arrow keys")) << screens[3][24];
    EXPECT_EQ(rig.reader.section_menu.MenuSelection, 4);
    EXPECT_EQ(rig.view().topLine, 1);
}

// The menu opens on the section being read once the reader has gone on to
// another one; otherwise on the item last highlighted.
TEST(MenuFilterTest, TheMenuOpensOnTheSectionBeingRead) {
    ViewerRig rig(Titled({"Alpha", "Beta", "Gamma", "Delta"}, 30));
    RunSteps(rig, {{{true, scan::kEnd}, Plain(console::kKeyEsc)}});
    EXPECT_EQ(rig.reader.section_menu.MenuSelection, 4);
    // Still in Alpha: the item last highlighted.
    auto screens = RunSteps(rig, {Typed("m"), {Plain(console::kKeyEsc)}}, false);
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(rig.reader.section_menu.MenuSelection, 4);
    // Line 61 is in Gamma.
    std::vector<Key> down(60, Plain('j'));
    down.push_back(Plain('m'));
    screens = RunSteps(rig, {down, {Plain(console::kKeyEsc)}}, false);
    EXPECT_EQ(rig.reader.section_menu.MenuSelection, 3);
}

}  // namespace
}  // namespace tome::testing
