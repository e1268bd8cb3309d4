// The line tome-bind writes after binding: what the manuscript holds and how
// much of the text stream it takes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tome::writer {

// "N lines, S sections, B of 64512 coded bytes (P%), coding ratio R" for a
// sound standard image, followed by the counts of characters folded to a plain
// form and replaced by the mark, when there were any. An image in the large
// form gives "B coded bytes" and ends with "; large form (...)", naming the
// limits of the standard form it passes; one in the Unicode form ends with
// "; Unicode form (...)", naming the `kept` characters that code page 437
// lacks.
std::string BindReport(std::vector<std::uint8_t> image, int folded, int replaced = 0, int kept = 0);

// "1 line", "2 lines": a count with its noun, plural where it belongs.
std::string Counted(std::size_t count, std::string_view one, std::string_view many);

}  // namespace tome::writer
