// The Unicode character properties the reader and the writer share: the
// cells a character takes, case folding, grapheme clusters. The tables come
// from the Unicode Character Database at build time (see README).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tome::text {

// The Unicode version of the tables, "15.0.0".
const char* UnicodeVersion();

// The cells a character takes on a terminal: none for combining marks
// (general categories Mn, Me, which hold the variation selectors) and format
// characters (Cf, the zero width joiner among them) except the soft hyphen,
// which shows as one; two for East Asian Wide and Fullwidth characters and
// for characters shown as emoji by default (Emoji_Presentation); -1 for
// control characters (Cc); one for every other character.
int CellWidth(char32_t ch);

// The full case folding of a character (statuses C and F), so that "ß" and
// "ẞ" fold to "ss" and "Σ", "σ" and "ς" to "σ". The Turkic mappings (status
// T) are not applied: "I" folds to "i" and "İ" to "i" with a combining dot
// above, as in every language but Turkish and Azeri.
struct FoldedCase {
    char32_t chars[3];
    int count;
};
FoldedCase FoldCase(char32_t ch);

// The characters other than `ch` whose full case folding holds `ch`: for
// "s" the capital "S", the long "ſ", "ß", "ẞ" and the ligatures that fold
// to "st"; for "k" the Kelvin sign as well as "K".
std::u32string CharactersFoldingTo(char32_t ch);

// UTF-8 text with every character case-folded; malformed bytes are kept as
// they are.
std::string FoldCase(std::string_view text);

// The end of the extended grapheme cluster that starts at byte `at` of UTF-8
// text (at < text.size()), by the rules of Unicode's text segmentation. A
// malformed stretch of bytes is a cluster of its own.
std::size_t NextGraphemeBoundary(std::string_view text, std::size_t at);

// The cells a grapheme cluster takes: its base's, the first character that
// takes any; two for an emoji that a variation selector 16 asks to show as
// emoji; -1 for a control character.
int ClusterWidth(std::string_view cluster);

// The end of the cluster at byte `at`, as NextGraphemeBoundary finds it, and
// its width, as ClusterWidth gives it, in one walk over its characters; with
// the character it is, where it is one well-formed character alone (0 for a
// cluster of several and for malformed bytes), so that nobody decodes it
// again.
struct ClusterExtent {
    std::size_t end;
    int width;
    char32_t ch = 0;
};
ClusterExtent NextCluster(std::string_view text, std::size_t at);

// The columns UTF-8 text takes on a terminal: the sum of its clusters'
// widths, a control character counting as none.
int TextColumns(std::string_view text);

// The bytes of the longest beginning of UTF-8 text, in whole clusters, that
// takes at most `columns` columns: a cut never splits a cluster, so a wide
// character that would cross the limit is left out whole.
std::size_t CutToColumns(std::string_view text, int columns);

// The letter a letter with marks is written with (its canonical
// decomposition's first character), or 0 for a character that is no such
// letter.
char32_t LetterBase(char32_t ch);

// The character canonical composition makes of `first` followed by
// `second` ("e" and a combining acute make "é"); 0 when they make none.
char32_t ComposeCharacters(char32_t first, char32_t second);

}  // namespace tome::text
