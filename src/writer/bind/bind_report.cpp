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
    char figures[160];
    std::snprintf(figures, sizeof figures,
                  "%d lines, %d sections, %zu of %zu coded bytes (%.1f%%), coding ratio %.2f",
                  lines, manuscript.sectionCount(), used, viewer::kStreamSize,
                  100.0 * static_cast<double>(used) / viewer::kStreamSize,
                  static_cast<double>(used) / static_cast<double>(plain));
    std::string report = figures;
    if (folded > 0) report += ", " + std::to_string(folded) + " characters folded";
    if (replaced > 0) report += ", " + std::to_string(replaced) + " replaced";
    return report;
}

}  // namespace tome::writer
