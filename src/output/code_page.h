// A Unicode manual's text as a printer takes it: each character placed in
// code page 437, the printers' code page, with count kept of the characters
// that had to be folded or replaced.
#pragma once

#include <string>
#include <string_view>

namespace tome::output {

struct Placements {
    int folded = 0;    // shown by a plain form near them
    int replaced = 0;  // shown by the replacement mark
};

// Appends UTF-8 text in code page 437, one character a grapheme cluster:
// the place of its first character, the marks on it dropped (which counts
// as a fold). Bytes below 128 stay as they are, the highlight codes among
// them; a malformed stretch is one replaced character.
void AppendInCodePage(std::string_view utf8, std::string& out, Placements& placed);

// What the banner says of the placements, empty when there were none:
// "12 characters folded, 3 replaced".
std::string PlacementsNote(const Placements& placed);

}  // namespace tome::output
