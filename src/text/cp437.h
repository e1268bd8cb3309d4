// Code page 437: the character set of the text screen and of manuscripts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tome::text {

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

// UTF-8 text in code page 437, each character placed by PlaceInCp437 (a
// malformed stretch as the replacement mark): for what takes only code page
// 437, a window title or a line on a console lent to a program.
std::string PlaceTextInCp437(std::string_view utf8);

// A code page 437 byte or key code upper-cased as keys and searched text
// are compared: a-z become A-Z; every other code, the accented letters
// among them, stays. An extended key whose scan code lies in the lower-case
// range therefore compares 32 lower.
constexpr std::uint8_t UpperCaseKey(std::uint8_t code) {
    return code >= 'a' && code <= 'z' ? static_cast<std::uint8_t>(code - ('a' - 'A')) : code;
}

// The replacement mark, a small square, shown for a character without a
// form of its own.
constexpr std::uint8_t kReplacementCode = 254;

}  // namespace tome::text
