// Importing ANSI art as block lines: a file of code page 437 bytes with
// colour (SGR) and cursor-forward escape sequences, as drawn for an 80-column
// text screen. Each screen row becomes one block line with attributes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "writer/manuscript.h"

namespace tome::writer {

// Appends the rows of `art` to `lines`, each placed at `from` (the directive
// that imported it). Errors name `file` with the row and column of the art.
// Returns false when there were errors.
bool ImportAnsiArt(std::string_view art, const std::string& file, const Place& from,
                   std::vector<SourceLine>& lines, Diagnostics& errors);

}  // namespace tome::writer
