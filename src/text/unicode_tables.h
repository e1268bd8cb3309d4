// The Unicode property tables, written at build time from the Unicode
// Character Database by scripts/unicode_tables.py. Each is sorted by
// character; the functions in text/unicode.h search them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tome::text::tables {

extern const char kUnicodeVersion[];

struct Range {
    char32_t first, last;
};

// The characters whose cells are not one: 0, 2, or -1 for controls.
struct WidthRange {
    char32_t first, last;
    std::int8_t width;
};
extern const WidthRange kWidths[];
extern const std::size_t kWidthCount;

// The grapheme cluster break classes, Extended_Pictographic among them.
enum class GraphemeClass : std::uint8_t {
    kOther,
    kCR,
    kLF,
    kControl,
    kExtend,
    kZWJ,
    kRegionalIndicator,
    kPrepend,
    kSpacingMark,
    kL,
    kV,
    kT,
    kLV,
    kLVT,
    kExtendedPictographic,
};
struct GraphemeRange {
    char32_t first, last;
    GraphemeClass value;
};
extern const GraphemeRange kGraphemeClasses[];
extern const std::size_t kGraphemeClassCount;

// The emoji, two cells wide where a variation selector asks for their emoji
// form.
extern const Range kEmoji[];
extern const std::size_t kEmojiCount;

// Full case folding (statuses C and F): up to three characters, the unused
// ones zero.
struct CaseFold {
    char32_t ch;
    char32_t folded[3];
};
extern const CaseFold kCaseFolds[];
extern const std::size_t kCaseFoldCount;

// A letter whose canonical decomposition is another letter with marks: the
// letter and that base.
struct LetterBase {
    char32_t ch, base;
};
extern const LetterBase kLetterBases[];
extern const std::size_t kLetterBaseCount;

// Canonical composition: two characters and the one they make, sorted by
// the two.
struct Composition {
    char32_t first, second, composed;
};
extern const Composition kCompositions[];
extern const std::size_t kCompositionCount;

}  // namespace tome::text::tables
