// The reading cap from TOME_TEXT_WIDTH and --text-width.
#include "reader/text_width.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tome::reader {
namespace {

// The option wins over the variable, and an empty or null variable leaves the width as it was. An
// oversized number is capped at 10000, and 0 means the whole width. On a problem the width stays
// at 100 and the message names where the bad value came from.
TEST(TextWidth, TheOptionOverTheVariableAndAClearMessageForNoNumber) {
    const struct {
        std::vector<std::string> arguments;
        const char* variable;
        int width;
        std::string problem;
    } cases[] = {
        {{"3"}, nullptr, 100, ""},
        {{}, "60", 60, ""},
        {{"--text-width", "72", "3"}, "60", 72, ""},
        {{"--text-width=0"}, nullptr, 0, ""},
        {{}, "", 100, ""},
        {{}, "99999999999999999999", 10000, ""},
        {{},
         "wide",
         100,
         "TOME_TEXT_WIDTH \"wide\" is no number of columns: give 0 (the whole width) or more"},
        {{"--text-width", "-5"},
         nullptr,
         100,
         "--text-width \"-5\" is no number of columns: give 0 (the whole width) or more"},
        {{"--text-width"}, nullptr, 100, "--text-width needs a value"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        int width = 100;
        EXPECT_EQ(TakeTextWidth(arguments, c.variable, width), c.problem);
        EXPECT_EQ(width, c.width);
        // Only the option goes; the colour number stays for the view.
        if (c.problem.empty()) {
            // After a success only the "3" entries should remain, so the option and its value must
            // have been removed.
            EXPECT_EQ(arguments.size(), std::count(c.arguments.begin(), c.arguments.end(), "3"));
        }
    }
}

}  // namespace
}  // namespace tome::reader
