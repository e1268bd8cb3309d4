// The one UTF-8 decoder and encoder.
#include "text/utf8.h"

#include <gtest/gtest.h>

namespace tome::text {
namespace {

TEST(Utf8, EncodesEveryLength) {
    std::string out;
    for (char32_t ch : {U'A', U'é', U'░', U'😀', U'\U0010FFFF'}) AppendUtf8(out, ch);
    // Covers one character of each encoded length from 1 to 4 bytes, ending with the highest code
    // point.
    EXPECT_EQ(out, "A\xc3\xa9\xe2\x96\x91\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf");
}

// Each sequence's status, its length and, for a good one, its character.
TEST(Utf8, DecodesGoodAndRefusesMalformedSequences) {
    const struct {
        std::string_view bytes;
        Utf8Char::Status status;
        std::size_t length;
        char32_t ch;
    } cases[] = {
        {"A", Utf8Char::kGood, 1, U'A'},
        {"\xC3\xA9x", Utf8Char::kGood, 2, U'é'},
        {"\xC2\x80", Utf8Char::kGood, 2, 0x80},
        {"\xE0\xA0\x80", Utf8Char::kGood, 3, 0x800},
        {"\xED\x9F\xBF", Utf8Char::kGood, 3, 0xD7FF},  // below the surrogates
        {"\xEE\x80\x80", Utf8Char::kGood, 3, 0xE000},  // above them
        {"\xE2\x96\x91", Utf8Char::kGood, 3, U'░'},
        {"\xEF\xBF\xBF", Utf8Char::kGood, 3, 0xFFFF},
        {"\xF0\x9F\x98\x80", Utf8Char::kGood, 4, U'😀'},
        {"\xF4\x8F\xBF\xBF", Utf8Char::kGood, 4, 0x10FFFF},
        {"\x80", Utf8Char::kBad, 1, 0},              // a continuation byte alone
        {"\xC0\x8A", Utf8Char::kBad, 1, 0},          // an overlong line end
        {"\xC1\xBF", Utf8Char::kBad, 1, 0},          // overlong
        {"\xE0\x80\xBB", Utf8Char::kBad, 1, 0},      // overlong
        {"\xF0\x8F\xBF\xBF", Utf8Char::kBad, 1, 0},  // overlong
        {"\xED\xA0\x80", Utf8Char::kBad, 1, 0},      // a surrogate
        {"\xED\xBF\xBF", Utf8Char::kBad, 1, 0},      // a surrogate
        {"\xF4\x90\x80\x80", Utf8Char::kBad, 1, 0},  // past U+10FFFF
        {"\xF5\x80\x80\x80", Utf8Char::kBad, 1, 0},
        {"\xFF", Utf8Char::kBad, 1, 0},
        {"\xE2\x96x", Utf8Char::kBad, 2, 0},  // cut short by an ASCII byte
        {"\xE2\x96", Utf8Char::kShort, 2, 0},
        {"\xE4", Utf8Char::kShort, 1, 0},
        {"\xC3", Utf8Char::kShort, 1, 0},
        {"\xC3x", Utf8Char::kBad, 1, 0},
        {"\xE4\xB8\xC3", Utf8Char::kBad, 2, 0},
        {"\xF0\x9F\x98", Utf8Char::kShort, 3, 0},
    };
    for (const auto& c : cases) {
        const Utf8Char got = DecodeUtf8Char(c.bytes);
        EXPECT_EQ(got.status, c.status) << testing::PrintToString(c.bytes);
        EXPECT_EQ(got.length, c.length) << testing::PrintToString(c.bytes);
        // The character is compared only for good sequences.
        if (c.status == Utf8Char::kGood) {
            EXPECT_EQ(got.ch, c.ch) << testing::PrintToString(c.bytes);
        }
    }
}

// One broken character is one U+FFFD, and the characters around it survive.
TEST(Utf8, LenientDecodingReplacesEachBrokenCharacterOnce) {
    const struct {
        std::string_view bytes;
        std::u32string chars;
    } cases[] = {
        {"x\xC0\x8Ay", U"x\uFFFDy"}, {"\xE0\x80\xBB\xC3\xA9", U"\uFFFDé"},
        {"\xED\xA0\x80", U"\uFFFD"}, {"\x80\x80\x80", U"\uFFFD"},
        {"a\xE2\x96", U"a\uFFFD"},   {"\xE2\x96\xC3\xA9\xFF", U"\uFFFDé\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeLeniently(c.bytes), c.chars) << testing::PrintToString(c.bytes);
}

TEST(SkipByteOrderMark, DropsOnlyALeadingMark) {
    // Only the complete three-byte mark at the very start is removed. A partial mark, or one later
    // in the text, is left in place.
    EXPECT_EQ(SkipByteOrderMark("\xEF\xBB\xBF@title x"), "@title x");
    EXPECT_EQ(SkipByteOrderMark("\xEF\xBB\xBF"), "");
    EXPECT_EQ(SkipByteOrderMark("\xEF\xBB"), "\xEF\xBB");
    EXPECT_EQ(SkipByteOrderMark("a\xEF\xBB\xBF"), "a\xEF\xBB\xBF");
}

}  // namespace
}  // namespace tome::text
