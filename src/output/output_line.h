// One manuscript line as both output commands see it: its margin and the
// characters with the highlight codes kept, and whether it is a block line
// or a line meant for the screen only.
#pragma once

#include <string>
#include <string_view>

#include "viewer/line_decode.h"

namespace tome::output {

// Both the printer and the file end a line with CR LF.
constexpr std::string_view kOutputLineEnd = "\r\n";

enum class OutputKind { kScreenOnly, kText, kBlock };

// How a block line's characters below 32 come out: as blanks, which a
// printer cannot take for its controls, or as the glyphs the screen shows
// (a list's bullet, an arrow), for a file.
enum class BlockGlyphs { kBlank, kKept };

// Decodes line n into text: the margin text (a text line's only) and the
// line, cut to 255 characters together (a Unicode manual's to 255 columns
// of UTF-8); text is left empty for a screen-only line.
OutputKind OutputLine(const viewer::LineDecoder& decoder, int n, BlockGlyphs glyphs,
                      std::string& text);

// Appends a block line's characters, every glyph as the screen shows it:
// code page 437 bytes, or in a Unicode manual UTF-8 (a glyph as the
// character it shows, a cluster as itself).
void AppendBlockGlyphs(viewer::LineWalk& walk, std::string& text);

}  // namespace tome::output
