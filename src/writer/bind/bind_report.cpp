#include "writer/bind/bind_report.h"

#include <cstdio>

#include "viewer/image.h"
#include "viewer/line_decode.h"

namespace tome::writer {

std::string BindReport(std::vector<std::uint8_t> image, int folded, int replaced) {
    const viewer::ManuscriptImage manuscript(image.data());
    viewer::LineDecoder decoder(manuscript);
    const int lines = manuscript.lineCount();
    std::size_t plain = 0;
    std::string text;
    for (int n = 1; n <= lines; ++n) {
        decoder.LineText(n, false, text);
        plain += text.size() + 1;
    }
    std::size_t used = manuscript.lineOffsets(lines);
    while (manuscript.stream()[used] != viewer::kLineEnd) ++used;
    ++used;
    char figures[120];
    std::snprintf(figures, sizeof figures, ", %zu of %zu coded bytes (%.1f%%), coding ratio %.2f",
                  used, viewer::kStreamSize,
                  100.0 * static_cast<double>(used) / viewer::kStreamSize,
                  static_cast<double>(used) / static_cast<double>(plain));
    std::string report = Counted(static_cast<std::size_t>(lines), "line", "lines") + ", " +
                         Counted(manuscript.sectionCount(), "section", "sections") + figures;
    if (folded > 0)
        report += ", " + Counted(static_cast<std::size_t>(folded), "character folded",
                                 "characters folded");
    if (replaced > 0) report += ", " + std::to_string(replaced) + " replaced";
    return report;
}

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace tome::writer
