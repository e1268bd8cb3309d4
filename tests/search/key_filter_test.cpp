// The scan's quick test on coded bytes: it never rules out a line whose text
// holds the key (however the line shows the key's characters: as its own
// bytes in either case, inside a phrase, as a tab's blanks, in a raw or a
// block line), and it rules out lines that cannot.
#include "search/key_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/text.h"
#include "support/coded_bytes.h"
#include "support/image_builder.h"
#include "viewer/image.h"
#include "viewer/line_decode.h"

namespace tome::testing {
namespace {

const char* const kLines[] = {
    "plain words here",
    "{1}raw line {200} with a high byte",
    "{145}{146} in phrases",  // " the ", " with"
    "a{9}tab",
    "{6}Quiz{5} highlighted",
    "{27}{31}A{10}",  // a block line: always decoded
    "-C-screen only zebra",
    "[Xprog] link",
    "page{126}break{12}feed",
    "{200}{201}",  // phrases, or two high bytes where nothing is phrase-coded
};

const char* const kKeys[] = {"QUIZ", "THE", "WITH",  "ZEBRA", "  TAB", "~", "PROG]",
                             "\xC8", "VER", "BREAK", "FEED",  "LINK",  "Q", "AAA"};

TEST(KeyFilter, NeverRulesOutALineThatHoldsTheKey) {
    struct Form {
        const char* name;
        bool phrases;
    } forms[] = {{"phrases", true}, {"no phrases", false}};
    int held = 0;
    for (const Form& form : forms) {
        ImageBuilder b;
        b.Phrases(form.phrases);
        for (const char* line : kLines) b.Line(Coded(line));
        std::vector<std::uint8_t> bytes = b.Build();
        viewer::ManuscriptImage image(bytes.data(), bytes.size());
        viewer::LineDecoder decoder(image);
        for (const char* key : kKeys) {
            SCOPED_TRACE(std::string("key ") + key + ", " + form.name);
            const search::KeyFilter filter(key, form.phrases);
            int ruled_out = 0;
            for (viewer::LineNumber n = 1; n <= image.lineCount(); ++n) {
                const std::string text = console::UpperCase(decoder.LineText(n, false));
                const bool holds = console::FindText(key, text) > 0;
                const bool may = filter.MayHold(image.Line(n));
                EXPECT_TRUE(may || !holds) << "line " << n << ": " << text;
                ruled_out += !may;
                held += holds;
            }
            EXPECT_GT(ruled_out, 0);
        }
    }
    EXPECT_GE(held, 20) << "the cases put the key in most of the ways a line shows it";
}

}  // namespace
}  // namespace tome::testing
