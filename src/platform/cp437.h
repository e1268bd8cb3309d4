// Code page 437: the character set of the text screen and of manuscripts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tome::platform {

// The Unicode character a code page 437 byte shows as on a PC screen; codes 1
// to 31 and 127 are their usual glyphs (smileys, arrows, the house). 0 shows
// as a space.
char32_t Cp437ToUnicode(std::uint8_t code);

// The code page 437 byte that shows `ch`, or -1 when there is none. Control
// characters below 32 map to themselves (tab, line ends), not to glyphs.
int UnicodeToCp437(char32_t ch);

// What a character becomes in code page 437: its own code, a plain form
// near it (hyphens and dashes, quotes, spaces, letters without their marks,
// arrows, box corners, ...), or the replacement mark when nothing is near.
// A folded form never holds a code that a text line reads as a switch (the
// highlight codes, tab, form feed, line end).
struct Cp437Place {
    enum Fit { kExact, kFolded, kReplaced } fit;
    std::string codes;  // the code page 437 bytes that show the character
};
Cp437Place PlaceInCp437(char32_t ch);

// The replacement mark, a small square, shown for a character without a
// form of its own.
constexpr std::uint8_t kReplacementCode = 254;

// Appends `ch` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

// The UTF-8 character at the start of `bytes`. A malformed start (a byte
// that begins no character, an overlong form, a surrogate, a code point past
// U+10FFFF) is kBad, `length` then counting the bytes up to the first that
// does not fit; kShort: the bytes end inside a character that may still be
// good.
struct Utf8Char {
    enum Status { kGood, kBad, kShort } status;
    std::size_t length;
    char32_t ch;
};
Utf8Char DecodeUtf8Char(std::string_view bytes);

// The number of characters of a UTF-8 text (its bytes that begin one).
int Utf8Length(std::string_view text);

// The text without the UTF-8 byte order mark it may open with.
std::string_view SkipByteOrderMark(std::string_view text);

}  // namespace tome::platform
