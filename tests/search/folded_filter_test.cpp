// The quick test of the scan in a Unicode manual: it never rules out a line
// whose folded text holds the folded key, however the line shows the key's
// characters (in either case, folded to a sequence, inside a phrase, as a
// tab's blanks, in a raw or a block line, a run of UTF-8 cut by a highlight
// code), and it rules out lines that cannot hold it.
#include "search/folded_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/folded_match.h"
#include "support/coded_bytes.h"
#include "support/image_builder.h"
#include "viewer/image.h"
#include "viewer/line_decode.h"

namespace tome::testing {
namespace {

std::vector<std::string> CodedLines() {
    return {
        UnicodeLine("Das ÜBERMASS an Text"), UnicodeLine("Die Straße, die STRAẞE"),
        UnicodeLine("Η ΟΔΟΣ και η οδός"), UnicodeLine("Он сказал ПРИВЕТ."),
        UnicodeLine("東京タワーと日本語"),
        UnicodeLine("in İSTANBUL at 5 \u212A"),  // the Kelvin sign
        UnicodeLine("ﬁle ﬆop"), Coded("{1}") + UnicodeLine("raw Ñandú {200}"),
        Coded("{145}") + UnicodeLine("ОКНО{146}"),  // " the ", " with" where phrase-coded
        // "п" cut by a highlight code: the text still reads "привет".
        Coded("{255}\xD0{6}{255}\xBF{5}") + UnicodeLine("ривет"), UnicodeLine("a\tΩmega"),
        Coded("{27}{31}A{10}"),  // a block line: always decoded
        UnicodeLine("-C-screen only Жук"), UnicodeLine("стр~ница{12}лист"),
        Coded("{255}\xD0\xBF{255}\xD0\xB8"),  // a run byte ends the run before it: "п", then "и"
        UnicodeLine("plain words here"),
        UnicodeLine("дом") + "\xFF~" + UnicodeLine("/ФАЙЛ"),  // a tilde shown as itself
    };
}

const char* const kKeys[] = {
    "übermaß", "ÜBERMASS", "ss",     "strasse",   "οδοσ",    "ΟΔΌΣ", "ς",         "привет",
    "ПРИВЕТ",  "京",       "日本語", "istanbul",  "İ",       "k",    "FILE",      "st",
    "ñandú",   "NANDU",    "he ок",  "окно with", "  ωmeg",  "жук",  "~ница\flи", "пи",
    "p",       "zzz",      "-C-S",   "a",         "м~/файл",
};

TEST(FoldedKeyFilter, NeverRulesOutALineWhoseTextHoldsTheKey) {
    struct Form {
        const char* name;
        bool phrases;
    } forms[] = {{"phrases", true}, {"no phrases", false}};
    int held = 0;
    for (const Form& form : forms) {
        ImageBuilder b;
        b.Unicode().Phrases(form.phrases);
        for (const std::string& line : CodedLines()) b.Line(line);
        std::vector<std::uint8_t> bytes = b.Build();
        viewer::ManuscriptImage image(bytes.data(), bytes.size());
        viewer::LineDecoder decoder(image);
        for (const char* key : kKeys) {
            SCOPED_TRACE(std::string("key ") + key + ", " + form.name);
            const search::FoldedKeyFilter filter(key, form.phrases);
            search::FoldedMatcher matcher;
            matcher.SetKey(key);
            int ruled_out = 0;
            for (viewer::LineNumber n = 1; n <= image.lineCount(); ++n) {
                const std::string text = decoder.LineText(n, false);
                const bool holds = matcher.Find(text).position > 0;
                const bool may = filter.MayHold(image.Line(n));
                EXPECT_TRUE(may || !holds) << "line " << n << ": " << text;
                ruled_out += !may;
                held += holds;
            }
            EXPECT_GT(ruled_out, 0);
        }
    }
    EXPECT_GE(held, 50) << "the cases put the key in most of the ways a line shows it";
}

// A line of text in another script is passed over for a key it lacks, and
// a key of no characters rules nothing out.
TEST(FoldedKeyFilter, PassesOverLinesInOtherScripts) {
    ImageBuilder b;
    b.Unicode();
    for (const char* line : {"Он сказал привет.", "東京タワー", "Η οδός", "plain words"})
        b.Line(UnicodeLine(line));
    std::vector<std::uint8_t> bytes = b.Build();
    viewer::ManuscriptImage image(bytes.data(), bytes.size());
    const struct {
        const char* key;
        const char* may;  // for each line, 1 where it may hold the key
    } cases[] = {{"ПРИВЕТ", "1000"}, {"京タ", "0100"}, {"ΟΔΟΣ", "0010"},
                 {"WORDS", "0001"},  {"", "1111"},     {"京п", "0000"}};
    for (const auto& c : cases) {
        const search::FoldedKeyFilter filter(c.key, true);
        std::string may;
        for (viewer::LineNumber n = 1; n <= image.lineCount(); ++n)
            may += filter.MayHold(image.Line(n)) ? '1' : '0';
        EXPECT_EQ(may, c.may) << c.key;
    }
}

}  // namespace
}  // namespace tome::testing
