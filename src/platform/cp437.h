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

// Appends `ch` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

// The number of characters of a UTF-8 text (its bytes that begin one).
int Utf8Length(std::string_view text);

}  // namespace tome::platform
