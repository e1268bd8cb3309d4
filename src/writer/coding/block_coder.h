// Coding of block lines: the kind marker, then the runs, with the escapes a
// run byte needs so that it is not taken for a line end or an escape.
#pragma once

#include <string>
#include <vector>

#include "viewer/line_decode.h"

namespace tome::writer {

// Adds count copies of the cell (attr, ch) to the end of a line's runs,
// joining them to the last run when it shows the same cell; a run holds at
// most 255 copies.
void AppendCells(std::vector<viewer::BlockRun>& runs, std::uint8_t attr, std::uint8_t ch,
                 int count);

// The bytes of a block line in the stream, without its line end.
std::string CodeBlockLine(const std::vector<viewer::BlockRun>& runs, bool with_attrs);

}  // namespace tome::writer
