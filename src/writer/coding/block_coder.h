// Coding of block lines: the kind marker, then the runs, with the escapes a
// run byte needs so that it is not taken for a line end or an escape.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "viewer/line_decode.h"

namespace tome::writer {

// Adds count copies of the cell (attr, ch) to the end of a line's runs,
// joining them to the last run when it shows the same cell; a run holds at
// most 255 copies.
void AppendCells(std::vector<viewer::BlockRun>& runs, std::uint8_t attr, std::uint8_t ch,
                 int count);

// The same for a cell of the Unicode form that shows one grapheme cluster
// in UTF-8: a lone character that code page 437 holds goes in as its byte,
// any other cluster as itself; a cluster without a column of its own (a
// mark with nothing to join) stands on a blank, as a terminal shows it.
void AppendClusterCells(std::vector<viewer::BlockRun>& runs, std::uint8_t attr,
                        std::string_view cluster, int count);

// The bytes of a block line in the stream, without its line end. In the
// Unicode form (`unicode`) a cluster run is written with its cluster, and
// so is a run of the code page 437 byte that marks one.
std::string CodeBlockLine(const std::vector<viewer::BlockRun>& runs, bool with_attrs,
                          bool unicode = false);

}  // namespace tome::writer
