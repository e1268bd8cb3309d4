// Importing ANSI art as block lines: a file of code page 437 bytes, or of
// UTF-8 with box and block characters, with colour (SGR) and cursor-forward
// escape sequences, as drawn for an 80-column text screen. Each screen row
// becomes one block line with attributes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "writer/manuscript.h"
#include "writer/source/typography.h"

namespace tome::writer {

// Whether `art` is UTF-8 rather than code page 437: valid UTF-8 up to its
// end mark, with at least one box-drawing or block character.
bool IsUtf8Art(std::string_view art);

// Appends the rows of `art` to the manuscript's lines, each placed at
// `from` (the directive that imported it). Errors name `file` with the row
// and column of the art. Art in UTF-8 keeps every grapheme cluster in a
// manuscript of the Unicode form, a wide one taking two columns; otherwise
// it is turned into code page 437, a character without a one-cell form
// there shown as the replacement mark and counted in `placements`. Either
// way the characters code page 437 lacks are counted in the manuscript's
// beyond_code_page. Returns false when there were errors.
bool ImportAnsiArt(std::string_view art, const std::string& file, const Place& from,
                   Manuscript& manuscript, Diagnostics& errors, CharacterPlacements& placements);

}  // namespace tome::writer
