// The prompts that take text (the text to find, the name of the file T
// writes) take any character in a Unicode manual, and code page 437 in the
// others.
#include <gtest/gtest.h>

#include <string>

#include "support/reader_rig.h"

namespace tome::testing {
namespace {

struct Case {
    const char* name;
    bool unicode;
    std::string typed;  // UTF-8, as the keyboard types it
    std::string text;   // what the prompt gives
    int bells;
};

const Case kCases[] = {
    {"Cyrillic in a Unicode manual", true, "Жук", "Жук", 0},
    {"a wide character in a Unicode manual", true, "日本", "日本", 0},
    {"an accented letter in a Unicode manual comes as UTF-8", true, "é", "é", 0},
    {"Cyrillic in a standard manual rings the bell", false, "aЖ", "a", 1},
    {"an accented letter in a standard manual is code page 437", false, "é", "\x82", 0},
};

// F, the text, Enter and G for a global search; T, W for the whole
// manuscript and the name, Enter.
TEST(TypedText, ThePromptsTakeTheManualsCoding) {
    const struct {
        const char* before;
        const char* after;
        std::string (*answer)(const ReaderRig&);
    } prompts[] = {
        {"F", "G", [](const ReaderRig& rig) { return rig.reader.text_search.state().SearchText; }},
        {"TW", "", [](const ReaderRig& rig) { return rig.reader.file_sender.SendFileName; }},
    };
    for (const auto& prompt : prompts) {
        for (const Case& c : kCases) {
            ReaderRig rig(ImageBuilder().Unicode(c.unicode).Lines(5));
            ASSERT_TRUE(rig.Start()) << c.name;
            rig.host.keys.PushKeys(prompt.before);
            rig.host.keys.TypeText(c.typed + "\r");
            rig.host.keys.PushKeys(prompt.after);
            rig.Loop();
            EXPECT_EQ(prompt.answer(rig), c.text) << prompt.before << ": " << c.name;
            EXPECT_EQ(rig.host.display.Bells(), c.bells) << prompt.before << ": " << c.name;
        }
    }
}

}  // namespace
}  // namespace tome::testing
