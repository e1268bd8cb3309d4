// Colour schemes, the message attribute and the start-up choice with the
// command-line number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer_rig.h"

namespace tome::testing {
namespace {

using platform::Adapter;

struct Attrs {
    std::uint8_t normal, highlight, bar, message;
};

struct StartCase {
    const char* name;
    Adapter adapter;
    int scheme;
    std::vector<std::string> args;
    Attrs expected;
};

class StartColoursTest : public ::testing::TestWithParam<StartCase> {};

// Builds a 30-line manuscript carrying the case's scheme number on a 25-row screen, sets the
// command line, starts the viewer and compares the four attributes of its colour set. Then it
// checks two screen cells: the title row and the first text row.
TEST_P(StartColoursTest, ChoosesTheAttributes) {
    const StartCase& c = GetParam();
    ViewerRig rig(ImageBuilder().Lines(30).Scheme(static_cast<std::uint8_t>(c.scheme)), 25,
                  c.adapter);
    rig.host.command_line.SetArguments(c.args);
    ASSERT_TRUE(rig.Start());
    const viewer::Colours& colours = rig.viewer.colours;
    EXPECT_EQ(colours.NormalAttr, c.expected.normal);
    EXPECT_EQ(colours.HighlightAttr, c.expected.highlight);
    EXPECT_EQ(colours.BarAttr, c.expected.bar);
    EXPECT_EQ(colours.MessageAttr, c.expected.message);
    // The manuscript's number stays, whatever the command line chose.
    EXPECT_EQ(rig.image.colourScheme(), c.scheme);
    // Column 1 of row 1 belongs to the title bar, so it carries the bar attribute. Row 2 is the
    // first row of text, so it carries the normal attribute.
    EXPECT_EQ(rig.host.display.AttrAt(1, 1), c.expected.bar);
    EXPECT_EQ(rig.host.display.AttrAt(1, 2), c.expected.normal);
}

// Worked cases: "274" gives the same attributes as the held scheme 40 in
// "SchemeAbove18IsScheme18", since 274 - 256 = 18. "0000017" keeps "000001", which is 1, and
// matches the attributes of "MessagesOnBlackForScheme7", whose argument is "1". With two arguments
// the manuscript's scheme 3 is used, and the "19" that is rejected alone in the test below is
// ignored. On the monochrome adapter the message attribute stays 0x0F even when an argument picks
// a scheme.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartColoursTest,
    ::testing::Values(
        StartCase{"ManuscriptScheme", Adapter::kVga, 5, {}, {0x0F, 0x0E, 0x4F, 0x1F}},
        StartCase{"MonochromeTakesSchemeZero", Adapter::kMda, 5, {}, {0x07, 0x0E, 0x70, 0x0F}},
        StartCase{"Argument", Adapter::kVga, 5, {"12"}, {0x1F, 0x1E, 0x30, 0x1F}},
        StartCase{"ArgumentOnMonochrome", Adapter::kMda, 5, {"12"}, {0x1F, 0x1E, 0x30, 0x0F}},
        StartCase{"ArgumentModulo256", Adapter::kVga, 0, {"274"}, {0x6E, 0x6F, 0x40, 0x1F}},
        StartCase{
            "ArgumentFirstSixCharacters", Adapter::kVga, 0, {"0000017"}, {0x07, 0x0C, 0x80, 0x1F}},
        StartCase{"ArgumentZero", Adapter::kVga, 9, {"0"}, {0x07, 0x0E, 0x70, 0x1F}},
        StartCase{"TwoArgumentsIgnored", Adapter::kVga, 3, {"19", "x"}, {0x07, 0x0E, 0x80, 0x1F}},
        StartCase{"MessagesOnBlackForScheme4", Adapter::kVga, 4, {}, {0x07, 0x0F, 0x1E, 0x0F}},
        StartCase{"MessagesOnBlackForScheme7", Adapter::kVga, 7, {"1"}, {0x07, 0x0C, 0x80, 0x0F}},
        StartCase{"SchemeAbove18IsScheme18", Adapter::kVga, 40, {}, {0x6E, 0x6F, 0x40, 0x1F}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each rejected argument makes the start fail with exit code 0, runs the registered exit handler,
// and prints only the valid range. The first row stays blank because nothing of the viewer is
// drawn.
TEST(ColoursTest, BadArgumentPrintsTheRangeAndEnds) {
    for (const char* arg : {"19", "-1", "x", "", "12x", "1234567", "+"}) {
        ViewerRig rig(ImageBuilder().Lines(30));
        rig.host.command_line.SetArguments({arg});
        bool exit_handler_ran = false;
        rig.host.exit.SetExitProc([&] { exit_handler_ran = true; });
        EXPECT_FALSE(rig.Start()) << arg;
        EXPECT_EQ(rig.exit_code, 0) << arg;
        EXPECT_TRUE(exit_handler_ran) << arg;
        EXPECT_EQ(rig.host.command_line.StdoutText(), "\nValid colours 0..18\n") << arg;
        // Nothing of the viewer was drawn.
        EXPECT_EQ(rig.Row(1), std::string(80, ' ')) << arg;
    }
}

// Paired with the list above, where "19" fails, this fixes the accepted range at exactly 0 to 18.
TEST(ColoursTest, EveryNumberUpTo18IsAccepted) {
    for (int scheme = 0; scheme <= 18; ++scheme) {
        ViewerRig rig(ImageBuilder().Lines(3));
        rig.host.command_line.SetArguments({std::to_string(scheme)});
        EXPECT_TRUE(rig.Start()) << scheme;
    }
}

}  // namespace
}  // namespace tome::testing
