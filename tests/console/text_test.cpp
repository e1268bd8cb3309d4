/*
 * Tests the text helpers. FindText returns a 1-based byte position, or 0 for no match, and is
 * checked both against examples and against a naive search on random texts. UpperCase, FillText,
 * PadRight and CentredColumn are checked on small examples, including empty, negative and too-long
 * inputs.
 */
#include "console/text.h"

#include <gtest/gtest.h>

#include <random>

namespace tome::console {
namespace {

// Reference search. It maps string_view::find to a 1-based position and gives 0 for an empty
// pattern, where find would report a match at 0. For example, "ana" in "bananas" is found at 1,
// giving 2.
int NaiveFind(std::string_view pattern, std::string_view text) {
    if (pattern.empty() || text.empty()) return 0;
    const std::size_t at = text.find(pattern);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

TEST(FindText, Examples) {
    struct Case {
        std::string pattern, text;
        int position;
    } cases[] = {
        {"AB", "AAB", 2},       {"AA", "AAA", 1},         {"ABCD", "ABC", 0},
        {"ABC", "ABC", 1},      {"", "ABC", 0},           {"", "", 0},
        {"A", "", 0},           {"b", "aab", 3},          {"abc", "ABC", 0},
        {"-C-", "-C-Intro", 1}, {"[X", "see [X run]", 5}, {"\xb0\xb1", "\xb1\xb0\xb0\xb1", 3},
        {"ana", "bananas", 2},  {"abab", "abaabab", 4},
    };
    // "abab" in "abaabab" gives 4: the partial match "aba" from position 1 fails at the fourth
    // byte, and the match lies inside it. Comparison is by byte and case-sensitive, so "abc" is
    // not found in "ABC".
    for (const auto& c : cases)
        EXPECT_EQ(FindText(c.pattern, c.text), c.position) << c.pattern << " in " << c.text;
}

// Random texts from small alphabets, so that near-matches and repeated
// characters are common; bytes above 127 are among them.
TEST(FindText, AgreesWithANaiveSearch) {
    const std::string alphabets[] = {"ab", "abc", "a\xe9\xff", "\x80\x81\xfe x"};
    // A fixed seed makes any failing round repeat exactly.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20000; ++round) {
        const std::string& alphabet = alphabets[round % 4];
        auto random_text = [&](int max_length) {
            std::string s(std::uniform_int_distribution<int>(0, max_length)(rng), ' ');
            for (char& ch : s)
                ch = alphabet[std::uniform_int_distribution<std::size_t>(0,
                                                                         alphabet.size() - 1)(rng)];
            return s;
        };
        const std::string text = random_text(40);
        std::string pattern = random_text(6);
        // Half the time the pattern is cut from the text itself.
        if (round % 2 && !text.empty()) {
            const std::size_t at = rng() % text.size();
            // The length 1..8 is clipped by substr at the text's end, so these patterns always
            // occur in the text.
            pattern = text.substr(at, 1 + rng() % 8);
        }
        ASSERT_EQ(FindText(pattern, text), NaiveFind(pattern, text))
            << "pattern '" << pattern << "' text '" << text << "'";
    }
}

TEST(UpperCase, ChangesOnlyAsciiLetters) {
    // '{', '`' and '@' border the letter ranges and must stay unchanged.
    EXPECT_EQ(UpperCase("abc xyz AZ 09 {}`@"), "ABC XYZ AZ 09 {}`@");
    // Bytes above 127 pass through unchanged, even where they follow a lower-case letter.
    EXPECT_EQ(UpperCase("\x82t\x8a \xc4\xb3\xe1"), "\x82T\x8a \xc4\xb3\xe1");
    EXPECT_EQ(UpperCase(""), "");
}

TEST(FillText, MakesRunsOfOneCharacter) {
    EXPECT_EQ(FillText(' ', 0), "");
    EXPECT_EQ(FillText(' ', 80), std::string(80, ' '));
    // The int 196 becomes the byte 0xC4 in each position.
    EXPECT_EQ(FillText(196, 3), "\xc4\xc4\xc4");
    EXPECT_EQ(FillText('x', 255).size(), 255u);
    // A negative count gives an empty string rather than failing.
    EXPECT_EQ(FillText('x', -3), "");
}

TEST(PadRight, PadsShortTextsOnly) {
    EXPECT_EQ(PadRight("ab", 5), "ab   ");
    // A text longer than the width is returned whole, not cut.
    EXPECT_EQ(PadRight("abcdef", 5), "abcdef");
    EXPECT_EQ(PadRight("", 0), "");
}

TEST(CentredColumn, SpareColumnRightAndTooWideAtLeft) {
    struct Case {
        int left, right, length, col;
    } cases[] = {{1, 80, 80, 1}, {1, 80, 78, 2},  {1, 80, 79, 1},
                 {1, 80, 90, 1}, {11, 20, 4, 14}, {11, 20, 0, 16}};
    // With spare = width - length, the start is left + spare/2. For example, 1..80 with length 78
    // leaves 2 spare and starts at 2, while length 79 leaves 1, which goes to the right, so it
    // starts at 1. For 11..20 with length 4, 6 spare give 14. A text wider than the range starts
    // at left.
    for (const Case& c : cases)
        EXPECT_EQ(CentredColumn(c.left, c.right, c.length), c.col)
            << c.left << ".." << c.right << " " << c.length;
}

}  // namespace
}  // namespace tome::console
