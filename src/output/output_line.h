// One manuscript line as both output commands see it: the margin and the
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

// Decodes line n into text: the margin text and the line, cut to 255
// characters together; text is left empty for a screen-only line.
OutputKind OutputLine(const viewer::LineDecoder& decoder, int n, std::string& text);

}  // namespace tome::output
