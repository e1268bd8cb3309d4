// Matching in any script: case folding, whole characters and where a hit
// stands in characters.
#include "search/folded_match.h"

#include <gtest/gtest.h>

#include <string>

namespace tome::testing {
namespace {

// position counts characters from 1. length is the hit's length in the line's characters, not the
// key's. So "übermaß" (7) matches "ÜBERMASS" as 8, and "strasse" (7) matches "STRAẞE" as 6.
struct MatchCase {
    const char* name;
    std::string key, line;
    int position, length;  // 0: not found
};

class FoldedMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FoldedMatchTest, FindsTheKeyByWholeFoldedCharacters) {
    const MatchCase& c = GetParam();
    search::FoldedMatcher matcher;
    matcher.SetKey(c.key);
    const search::FoldedHit hit = matcher.Find(c.line);
    EXPECT_EQ(hit.position, c.position);
    // A missing hit must report length 0 whatever the case lists.
    EXPECT_EQ(hit.length, c.position == 0 ? 0 : c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FoldedMatchTest,
    ::testing::Values(MatchCase{"Latin", "übermaß", "Das ÜBERMASS an Text", 5, 8},
                      MatchCase{"CapitalSharpS", "strasse", "Die STRAẞE", 5, 6},
                      MatchCase{"FinalSigma", "οδος", "Η ΟΔΟΣ και η οδός", 3, 4},
                      MatchCase{"SigmaEitherWay", "ΟΔΌΣ", "Η οδός", 3, 4},
                      MatchCase{"Cyrillic", "привет", "Он сказал ПРИВЕТ.", 11, 6},
                      MatchCase{"DottedCapitalI", "istanbul", "in İSTANBUL", 4, 8},
                      MatchCase{"DotlessIStaysItself", "ılık", "ILIK", 0, 0},
                      MatchCase{"WideCharacters", "日本", "これは日本語", 4, 2},
                      MatchCase{"KeyAfterWideText", "ok", "日本 OK", 4, 2},
                      MatchCase{"NeverTheBaseOfAMarkedLetter", "e", "cafe\u0301", 0, 0},
                      MatchCase{"NotAMarkOnItsOwn", "\u0301", "cafe\u0301", 0, 0},
                      MatchCase{"TheMarkedLetterWhole", "E\u0301", "cafe\u0301 noir", 4, 1},
                      MatchCase{"ALaterWholeHit", "a", "a\u0308 then a", 8, 1},
                      MatchCase{"EmptyKey", "", "anything", 0, 0},
                      MatchCase{"MalformedBytesKeptApart", "x", "\xff\xfe x", 4, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tome::testing
