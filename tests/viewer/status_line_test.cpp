// The title and status bars, the line counter, and the services that borrow
// the status row.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "viewer_rig.h"

namespace tome::testing {
namespace {

constexpr std::uint8_t kBar = 0x70, kMessage = 0x1F;  // scheme 0

std::string Pad(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

struct BarsCase {
    int permission;
    const char* output_hint;
};

TEST(StatusLineTest, StatusBarTextByOutputPermission) {
    const BarsCase cases[] = {{0, ""},           {1, "<P>rint, "},
                              {2, "<T>o file,"}, {3, "<P>rint, <T>o file,"},
                              {4, ""},           {255, ""}};
    for (const BarsCase& c : cases) {
        ViewerRig rig(
            ImageBuilder().Lines(300).Permission(static_cast<std::uint8_t>(c.permission)));
        ASSERT_TRUE(rig.Start());
        const std::string expected = std::string(" L:   23   8% \x18/\x19, ") +
                                     "PgUp/Dn,Hm,End, <F>ind, <R>epeat, " + Pad(c.output_hint, 19) +
                                     " <Q>uit ";
        EXPECT_EQ(rig.Row(25), expected) << "permission " << c.permission;
        for (int col = 1; col <= 80; ++col) ASSERT_EQ(rig.host.display.AttrAt(col, 25), kBar);
    }
}

// Across another width the counter keeps its column and the hints end in
// the last one; a narrower row leaves out the key hints, then the output
// hint. The title bar's key hint ends there too.
TEST(StatusLineTest, BarsAcrossTheScreensWidth) {
    const std::string counter = " L: " + std::string(10, ' ') + "\x18/\x19, ";
    const std::string keys = "PgUp/Dn,Hm,End, <F>ind, <R>epeat, ";
    const std::string output = "<P>rint, <T>o file,";
    const struct {
        int width;
        std::string status;
    } cases[] = {
        {40, counter + std::string(13, ' ') + " <Q>uit "},
        {50, counter + std::string(4, ' ') + output + " <Q>uit "},
        {80, counter + keys + output + " <Q>uit "},
        {200, counter + std::string(120, ' ') + keys + output + " <Q>uit "},
    };
    std::vector<std::uint8_t> bytes =
        ImageBuilder().Title("Manual").Permission(3).Section("One").Lines(3).Large().Build();
    const viewer::ManuscriptImage image(bytes.data(), bytes.size());
    for (const auto& c : cases) {
        EXPECT_EQ(viewer::StatusBarText(image, c.width), c.status) << c.width;
        EXPECT_EQ(viewer::TitleBarText(image, c.width),
                  Pad("Manual", c.width - 16) + " <I>nfo, <M>enu ")
            << c.width;
    }
}

// A screen as wide as the terminal: both bars run to its last column, the
// section title stands centred between its span's ends; wider than 255
// columns as well.
TEST(StatusLineTest, BarsOnAScreenThatFollowsTheWidth) {
    for (const int width : {132, 300}) {
        ViewerRig rig(ImageBuilder().Title("Manual").Section("Intro").Lines(30));
        rig.viewer.hooks = {};
        rig.host.display.FollowWidth();
        rig.host.display.Resize(25, width);
        ASSERT_TRUE(rig.Start());
        const std::string title = rig.Row(1), status = rig.Row(25);
        const auto hints = static_cast<std::size_t>(width - 16);
        ASSERT_EQ(title.size(), static_cast<std::size_t>(width));
        EXPECT_EQ(title.substr(hints), " <I>nfo, <M>enu ");
        EXPECT_EQ(title.substr(0, 6), "Manual");
        // "§-Intro" centred in columns 23 to width - 16.
        EXPECT_EQ(title.find("\x15-Intro"),
                  static_cast<std::size_t>(22 + (width - 16 - 22 - 7) / 2))
            << title;
        EXPECT_EQ(status.substr(0, 4), " L: ");
        EXPECT_EQ(status.substr(hints + 8), " <Q>uit ");
        for (int col = 1; col <= width; ++col) {
            ASSERT_EQ(rig.host.display.AttrAt(col, 1), kBar) << col;
            ASSERT_EQ(rig.host.display.AttrAt(col, 25), kBar) << col;
        }
    }
}

TEST(StatusLineTest, TitleBarWithoutSections) {
    ViewerRig rig(ImageBuilder().Title("A Short Manual").Lines(3));
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.Row(1), Pad("A Short Manual", 64) + "         <I>nfo ");
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(rig.host.display.AttrAt(col, 1), kBar);
}

TEST(StatusLineTest, TitleBarShowsTheSectionInView) {
    // Titles are padded to one width at start-up, so each covers the last.
    ViewerRig rig(ImageBuilder()
                      .Title("Manual")
                      .Lines(2)
                      .Section("Intro")
                      .Lines(30)
                      .Section("The longer part")
                      .Lines(30));
    rig.viewer.hooks = {};  // the first page at once, without the section menu
    ASSERT_TRUE(rig.Start());
    auto expected = [](const std::string& title) {
        std::string row = Pad("Manual", 64) + " <I>nfo, <M>enu ";
        const std::string text = "\x15-" + Pad(title, 15);  // 17 characters
        row.replace(22 + (42 - 17) / 2, text.size(), text);
        return row;
    };
    // In front of the first section start the first section counts.
    EXPECT_EQ(rig.Row(1), expected("Intro"));
    rig.view().SetTop(33);
    rig.viewer.status.UpdateIndicators();
    EXPECT_EQ(rig.Row(1), expected("The longer part"));
    rig.view().SetTop(32);
    rig.viewer.status.UpdateIndicators();
    EXPECT_EQ(rig.Row(1), expected("Intro"));
}

struct CounterCase {
    int lines, rows, top;
    const char* counter;
};

TEST(StatusLineTest, LineCounterAndRounding) {
    const CounterCase cases[] = {
        {300, 25, 1, "   23   8%"},  // 7.67
        {1, 25, 1, "    1 100%"},
        {100, 25, 99, "  100 100%"},  // the last page, blank rows below
        {40, 25, 1, "   23  58%"},    // 57.5 rounds up
        {8, 4, 2, "    3  38%"},      // 37.5 rounds up
        {400, 4, 1, "    2   1%"},    // 0.5 rounds up
        {1000, 25, 1, "   23   2%"},  // 2.3
        {12345, 50, 12298, "12345 100%"},
    };
    for (const CounterCase& c : cases) {
        ImageBuilder builder;
        for (int i = 0; i < c.lines; ++i) builder.Line("");
        ViewerRig rig(builder, c.rows);
        ASSERT_TRUE(rig.Start());
        rig.view().SetTop(c.top);
        rig.viewer.status.UpdateIndicators();
        EXPECT_EQ(rig.Row(c.rows).substr(3, 10), c.counter) << c.lines << " lines, top " << c.top;
        EXPECT_EQ(rig.Row(c.rows).substr(0, 3), " L:");
    }
}

TEST(StatusLineTest, ShowMessageWaitsForEscOnly) {
    ViewerRig rig(ImageBuilder().Lines(30));
    ASSERT_TRUE(rig.Start());
    const std::string bars = rig.Row(25);
    rig.host.keys.PushKeys("\r ");
    rig.host.keys.PushExtended(console::scan::kDown);
    rig.host.keys.PushKey(0);
    rig.host.keys.PushKey(27);  // an extended key with scan code 27 does not count
    std::string shown;
    std::uint8_t first_attr = 0, after_attr = 0;
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        shown = host.display.RowText(25);
        first_attr = host.display.AttrAt(1, 25);
        after_attr = host.display.AttrAt(27, 25);
        host.keys.PushKey(27);
        host.on_idle = nullptr;
    };
    rig.viewer.status.ShowMessage("Disk full");
    EXPECT_EQ(rig.host.keys.KeysLeft(), 0u);
    // Only the columns the message covers are written.
    EXPECT_EQ(shown, "  Disk full.  Press Esc.  " + bars.substr(26));
    EXPECT_EQ(first_attr, kMessage);
    EXPECT_EQ(after_attr, kBar);
    EXPECT_EQ(rig.Row(25), bars);
}

TEST(StatusLineTest, ShowMessageKeepsWithinTheRow) {
    ViewerRig rig(ImageBuilder().Lines(30));
    ASSERT_TRUE(rig.Start());
    rig.host.on_idle = [](platform::HeadlessPlatform& host) {
        EXPECT_EQ(host.display.RowText(25), "  " + std::string(78, 'x'));
        EXPECT_EQ(host.display.AttrAt(80, 25), kMessage);
        host.keys.PushKey(27);
    };
    rig.viewer.status.ShowMessage(std::string(100, 'x'));
    EXPECT_EQ(rig.Row(24), Shown("Line 23"));
}

TEST(StatusLineTest, StatusPromptEditsAndRedrawsTheBars) {
    ViewerRig rig(ImageBuilder().Lines(30));
    ASSERT_TRUE(rig.Start());
    const std::string bars = rig.Row(25);
    std::string shown;
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        shown = host.display.RowText(25);
        host.keys.PushKeys("needle\r");
        host.on_idle = nullptr;
    };
    EXPECT_EQ(rig.viewer.status.StatusPrompt("Text to find: ", "old"), "needle");
    EXPECT_EQ(shown.substr(0, 18), " Text to find: old");
    EXPECT_EQ(rig.Row(25), bars);
    EXPECT_FALSE(rig.host.display.CursorVisible());
    EXPECT_EQ(rig.host.display.TextAttr(), 0x07);

    // Esc gives no answer; the field is 37 cells wide and the text in it may
    // be 80 characters long.
    rig.host.keys.PushKeys("abc\x1b");
    EXPECT_EQ(rig.viewer.status.StatusPrompt("File: ", "out.txt"), std::nullopt);
    std::string name;
    for (int i = 0; i < 9; ++i) name += "directory" + std::to_string(i);
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        shown = host.display.RowText(25);
        host.keys.PushKeys("\r");
        host.on_idle = nullptr;
    };
    rig.host.keys.PushKeys(name);
    EXPECT_EQ(rig.viewer.status.StatusPrompt("File: ", ""), name.substr(0, 80));
    // Full, the field shows the last 37 characters, the cursor on the last.
    EXPECT_EQ(shown.substr(0, 7 + 37), " File: " + name.substr(80 - 37, 37));
}

// Every one-letter question: written from column 1 in its colour with the
// cursor on the default answer; keys upper-cased until an answer comes;
// extended keys answer only where the question says so; put up again on the
// new status row after a resize; the bars whole again afterwards.
TEST(StatusLineTest, OneLetterQuestions) {
    struct Case {
        const char* what;
        bool blank_row, extended_answer;
        int answer_back;
        std::vector<int> keys;  // negative: an extended key's scan code
        std::uint8_t answer;
    } cases[] = {
        {"lower case answers", false, false, 2, {'q', 'y'}, 'Y'},
        {"Enter and Esc as listed", false, false, 2, {'x', 13}, 13},
        {"extended keys do not answer", false, false, 2, {-'Y', -'N', 27}, 27},
        {"unless the question takes them", false, true, 3, {-'Y'}, 'Y'},
        {"a blanked row", true, false, 2, {'n'}, 'N'},
    };
    for (const Case& c : cases) {
        ViewerRig rig(ImageBuilder().Lines(30));
        ASSERT_TRUE(rig.Start());
        const std::string bars = rig.Row(25);
        std::string asked;
        int cursor = 0;
        rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
            asked = host.display.RowText(25);
            cursor = host.display.CursorColumn();
            for (const int k : c.keys)
                k < 0 ? host.keys.PushExtended(static_cast<std::uint8_t>(-k))
                      : host.keys.PushKey(static_cast<std::uint8_t>(k));
            host.on_idle = nullptr;
        };
        const std::string text = " Go on? (Y/N) Y ";
        const std::uint8_t key =
            rig.viewer.status.AskQuestion({.text = text,
                                           .answers = "YN\r\x1b",
                                           .attr = 0x4E,
                                           .answerBack = c.answer_back,
                                           .blankRow = c.blank_row,
                                           .extendedKeysAnswer = c.extended_answer});
        EXPECT_EQ(key, c.answer) << c.what;
        EXPECT_EQ(asked.substr(0, text.size()), text) << c.what;
        EXPECT_EQ(asked.substr(text.size()) == std::string(80 - text.size(), ' '), c.blank_row)
            << c.what;
        EXPECT_EQ(cursor, static_cast<int>(text.size()) + 1 - c.answer_back) << c.what;
        EXPECT_EQ(rig.Row(25), bars) << c.what;
        EXPECT_FALSE(rig.host.display.CursorVisible()) << c.what;
    }

    // A resize puts the question up again on the new status row.
    ViewerRig rig(ImageBuilder().Lines(60));
    ASSERT_TRUE(rig.Start());
    int idles = 0;
    std::string asked;
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        if (++idles == 1) {
            host.display.Resize(30);
            return;
        }
        asked = host.display.RowText(30);
        host.keys.PushKey('y');
        host.on_idle = nullptr;
    };
    EXPECT_EQ(
        rig.viewer.status.AskQuestion({.text = " Go on? (Y/N) Y ", .answers = "YN", .attr = 0x4E}),
        'Y');
    EXPECT_EQ(asked.substr(0, 16), " Go on? (Y/N) Y ");
}

TEST(StatusLineTest, PutCentredAndPutAtCursor) {
    ViewerRig rig(ImageBuilder().Lines(3));
    ASSERT_TRUE(rig.Start());
    viewer::StatusLine& s = rig.viewer.status;
    const struct {
        int length, column;
    } cases[] = {{42, 23}, {50, 23}, {41, 23}, {40, 24}, {1, 43}};
    for (const auto& c : cases) {
        rig.video.PutText(1, 10, 0x07, std::string(80, ' '));
        s.PutCentred(23, 64, 10, 0x4F, std::string(static_cast<std::size_t>(c.length), '*'));
        EXPECT_EQ(rig.Row(10).find('*'), static_cast<std::size_t>(c.column - 1)) << c.length;
        EXPECT_EQ(rig.host.display.AttrAt(c.column, 10), 0x4F);
    }

    rig.regions.MoveTo(5, 12);
    rig.host.display.SetTextAttr(0x2E);
    s.PutAtCursor("abc");
    s.PutAtCursor("de");
    EXPECT_EQ(rig.Row(12).substr(4, 5), "abcde");
    EXPECT_EQ(rig.host.display.AttrAt(9, 12), 0x2E);
    EXPECT_EQ(rig.regions.CursorCol(), 10);
    EXPECT_EQ(rig.regions.CursorRow(), 12);

    s.ClearStatusRow();
    EXPECT_EQ(rig.Row(25), std::string(80, ' '));
    EXPECT_EQ(rig.host.display.AttrAt(40, 25), 0x07);
}

}  // namespace
}  // namespace tome::testing
