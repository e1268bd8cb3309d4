// The line tome-bind writes after binding: what the manuscript holds and how
// much of the text stream it takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tome::writer {

// "N lines, S sections, B of 64512 coded bytes (P%), coding ratio R" for a
// sound image, followed by the counts of characters folded to a plain form
// and replaced by the mark, when there were any.
std::string BindReport(std::vector<std::uint8_t> image, int folded, int replaced = 0);

}  // namespace tome::writer
