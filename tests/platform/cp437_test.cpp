// The code page 437 glyph table, both ways.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace tome::platform {
namespace {

// Code 0 is left out because it shows as a blank, like code 32, which would fail the
// one-glyph-per-code check; it is tested alone at the end.
TEST(Cp437, EveryCodeRoundTripsThroughItsGlyph) {
    std::set<char32_t> glyphs;
    for (int code = 1; code < 256; ++code) {
        const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
        EXPECT_EQ(UnicodeToCp437(glyph), code) << "code " << code;
        EXPECT_TRUE(glyphs.insert(glyph).second) << "code " << code << " shares its glyph";
        EXPECT_GE(glyph, 32u) << "code " << code << " shows as a control character";
    }
    EXPECT_EQ(Cp437ToUnicode(0), U' ');
}

TEST(Cp437, KnownGlyphs) {
    const std::pair<int, char32_t> samples[] = {
        {1, U'☺'},   {21, U'§'},  {24, U'↑'},  {25, U'↓'},       {127, U'⌂'}, {174, U'«'},
        {175, U'»'}, {176, U'░'}, {177, U'▒'}, {178, U'▓'},      {179, U'│'}, {196, U'─'},
        {218, U'┌'}, {219, U'█'}, {225, U'ß'}, {255, U'\u00A0'},
    };
    for (auto [code, glyph] : samples) EXPECT_EQ(Cp437ToUnicode(code), glyph) << code;
    // Code 255 shows as a no-break space, and a character with no code, such as the euro sign,
    // maps to -1.
    EXPECT_EQ(UnicodeToCp437(U'€'), -1);
}

TEST(Cp437, Utf8Encoding) {
    std::string out;
    // The four characters take one, two, three and four UTF-8 bytes in turn.
    for (char32_t ch : {U'A', U'é', U'░', U'😀'}) AppendUtf8(out, ch);
    EXPECT_EQ(out, "A\xc3\xa9\xe2\x96\x91\xf0\x9f\x98\x80");
}

// Only the full three-byte mark at the very start is removed; a cut mark or a mark later in the
// text is kept.
TEST(SkipByteOrderMark, DropsOnlyALeadingMark) {
    EXPECT_EQ(SkipByteOrderMark("\xEF\xBB\xBF@title x"), "@title x");
    EXPECT_EQ(SkipByteOrderMark("\xEF\xBB\xBF"), "");
    EXPECT_EQ(SkipByteOrderMark("\xEF\xBB"), "\xEF\xBB");
    EXPECT_EQ(SkipByteOrderMark("a\xEF\xBB\xBF"), "a\xEF\xBB\xBF");
}

}  // namespace
}  // namespace tome::platform
