// The author's source format: UTF-8 text, one manuscript line per source
// line, directives on lines that begin with "@", inline codes in braces.
// README.md ("Writing a manuscript") and the built-in guide describe it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "writer/manuscript.h"
#include "writer/source/typography.h"

namespace tome::writer {

// Reads a source into `manuscript`. `file` names the source in messages; the
// art files that it imports are found relative to it. Returns false when
// there were errors; `errors` then holds them in source order. Limits
// (lengths, counts, widths) are the image writer's to check. Characters
// folded or replaced are counted in `placements`, or without it told among
// the manuscript's warnings. With manuscript.unicode set on entry, texts keep
// every character as UTF-8 and only block lines place characters in code
// page 437.
bool ParseSource(std::string_view source, const std::string& file, Manuscript& manuscript,
                 Diagnostics& errors, CharacterPlacements* placements = nullptr);

// ParseSource on the regular file at `path`, read a piece at a time, so that
// the source is never held whole beside the lines it makes. Returns false
// with `error` set when the file cannot be read.
bool ParseSourceFile(const std::string& path, Manuscript& manuscript, Diagnostics& errors,
                     CharacterPlacements* placements, std::string& error);

}  // namespace tome::writer
