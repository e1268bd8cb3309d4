// The code page 437 glyph table, both ways.
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <set>

#include "text/utf8.h"

namespace tome::text {
namespace {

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
    EXPECT_EQ(UnicodeToCp437(U'€'), -1);
}

// What a character becomes: its own code, a plain form near it, or the
// replacement mark.
TEST(Cp437, EveryCharacterHasAPlace) {
    const struct {
        char32_t ch;
        Cp437Place::Fit fit;
        const char* shown;  // as UTF-8
    } cases[] = {
        {U'é', Cp437Place::kExact, "é"},      {U'≤', Cp437Place::kExact, "≤"},
        {U'—', Cp437Place::kFolded, "--"},    {U'“', Cp437Place::kFolded, "\""},
        {U'⟨', Cp437Place::kFolded, "<"},     {U'⟩', Cp437Place::kFolded, ">"},
        {U'⎪', Cp437Place::kFolded, "│"},     {U'´', Cp437Place::kFolded, "'"},
        {U'×', Cp437Place::kFolded, "x"},     {U'✓', Cp437Place::kFolded, "√"},
        {U'€', Cp437Place::kFolded, "EUR"},   {U'…', Cp437Place::kFolded, "..."},
        {U'\u00AD', Cp437Place::kFolded, ""}, {U'╭', Cp437Place::kFolded, "┌"},
        {U'ł', Cp437Place::kFolded, "l"},     {U'Ã', Cp437Place::kFolded, "A"},
        {U'ĉ', Cp437Place::kFolded, "c"},     {U'ǟ', Cp437Place::kFolded, "ä"},
        {U'ά', Cp437Place::kFolded, "α"},     {U'Ṩ', Cp437Place::kFolded, "S"},
        {U'≠', Cp437Place::kFolded, "!="},    {U'ж', Cp437Place::kReplaced, "■"},
        {U'⇒', Cp437Place::kFolded, "=>"},    {U'中', Cp437Place::kReplaced, "■"},
        {U'😀', Cp437Place::kReplaced, "■"},   {U'\uFFFD', Cp437Place::kReplaced, "■"},
    };
    for (const auto& c : cases) {
        const Cp437Place place = PlaceInCp437(c.ch);
        EXPECT_EQ(place.fit, c.fit) << static_cast<unsigned>(c.ch);
        std::string shown;
        for (char code : place.codes)
            AppendUtf8(shown, Cp437ToUnicode(static_cast<std::uint8_t>(code)));
        EXPECT_EQ(shown, c.shown) << static_cast<unsigned>(c.ch);
    }
}

// A folded form is made of characters that stand as themselves in a text
// line: no code that the line reads as a highlight switch, tab, form feed
// or line end, and none that the table lacks.
TEST(Cp437, FoldedFormsAreOrdinaryCharacters) {
    int folds = 0;
    for (char32_t ch = 0x80; ch < 0x30000; ++ch) {
        if (ch >= 0xD800 && ch < 0xE000) continue;
        const Cp437Place place = PlaceInCp437(ch);
        if (place.fit != Cp437Place::kFolded) continue;
        ++folds;
        for (char code : place.codes) {
            const auto byte = static_cast<std::uint8_t>(code);
            EXPECT_TRUE(byte >= 32 || byte == 7 || byte == 24 || byte == 25 || byte == 26 ||
                        byte == 30 || byte == 31)
                << static_cast<unsigned>(ch) << " folds to code " << int{byte};
            EXPECT_NE(byte, 255) << static_cast<unsigned>(ch) << " folds to no character";
        }
    }
    EXPECT_GT(folds, 300);
}

// Keys and searched text compare with a-z upper-cased and nothing else, the
// accented letters of the code page keeping their codes.
TEST(Cp437, TextIsPlacedCharacterByCharacter) {
    EXPECT_EQ(text::PlaceTextInCp437("Grüße – 日\xff"),
              "Gr\x81\xe1"
              "e - \xfe\xfe");
    EXPECT_EQ(text::PlaceTextInCp437(""), "");
}

TEST(Cp437, UpperCaseKeyTouchesOnlyAToZ) {
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        const int expected = code >= 'a' && code <= 'z' ? code - 32 : code;
        EXPECT_EQ(UpperCaseKey(byte), expected) << code;
    }
}

}  // namespace
}  // namespace tome::text
