/*
 * Builds the one-line summary printed after binding. It decodes every line of the image to get the
 * length of its plain text, measures how many bytes of the coded stream the lines take, and
 * formats both as counts and ratios. Standard images are measured against kStreamSize. For a
 * large-form image, LargeFormReason names the standard limits it passes and the features only the
 * large form carries. A Unicode image instead gets a note on its kept characters. Counted picks
 * the singular or plural noun for each count.
 */
#include "writer/bind/bind_report.h"

#include <cstdio>

#include "viewer/image.h"
#include "viewer/line_decode.h"

namespace tome::writer {

namespace {

// The limits of the standard form that a manuscript in the large form passes,
// and its flowing text, which only the large form carries.
std::string LargeFormReason(const viewer::ManuscriptImage& manuscript, std::size_t used) {
    // Each limit that is passed adds "count what above limit", with commas between entries: a
    // count of 5 against a limit of 4 adds "5 lines above 4".
    std::string reason;
    auto passed = [&](long long count, long long limit, const char* what) {
        if (count <= limit) return;
        reason += reason.empty() ? "" : ", ";
        reason += std::to_string(count) + " " + what + " above " + std::to_string(limit);
    };
    passed(static_cast<long long>(used), static_cast<long long>(viewer::kStreamSize),
           "coded bytes");
    passed(manuscript.lineCount(), viewer::kMaxLines, "lines");
    passed(manuscript.sectionCount(), viewer::kMaxSectionTitles, "sections");
    // Links, subsections and flowing text are carried by the large form only.
    auto carries = [&](bool present, const char* what) {
        if (!present) return;
        reason += reason.empty() ? "for its " : ", its ";
        reason += what;
    };
    bool nested = false;
    // Stops at the first section deeper than level 1, since one such section is enough.
    for (viewer::LineNumber i = 1; i <= manuscript.sectionCount() && !nested; ++i)
        nested = manuscript.sectionLevel(i) > 1;
    carries(nested, "subsections");
    carries(manuscript.linkCount() > 0, "links");
    carries(manuscript.flowCount() > 0, "flowing text");
    // Nothing passed and nothing carried means the large form was already in the image as given.
    return reason.empty() ? "as the image came" : reason;
}

}  // namespace

std::string BindReport(std::vector<std::uint8_t> image, int folded, int replaced, int kept) {
    const viewer::ManuscriptImage manuscript(image.data(), image.size());
    viewer::LineDecoder decoder(manuscript);
    const viewer::LineNumber lines = manuscript.lineCount();
    std::size_t plain = 0;
    std::string text;
    // Each line counts its decoded text plus one for its line end, and this total is the divisor
    // of the coding ratio: 500 coded bytes for 1000 plain ones gives 0.50.
    for (viewer::LineNumber n = 1; n <= lines; ++n) {
        decoder.LineText(n, false, text);
        plain += text.size() + 1;
    }
    // Starts at the last line's offset and walks to its kLineEnd byte. The final increment counts
    // that byte too, so used covers the stream up to and including the last line's end.
    std::size_t used = manuscript.lineOffsets(lines);
    while (manuscript.stream()[used] != viewer::kLineEnd) ++used;
    ++used;
    const bool standard = manuscript.form() == viewer::ImageForm::kStandard;
    // snprintf cuts anything longer than the 120-byte buffer rather than overrunning it.
    char figures[120];
    if (standard) {
        std::snprintf(figures, sizeof figures,
                      ", %zu of %zu coded bytes (%.1f%%), coding ratio %.2f", used,
                      viewer::kStreamSize, 100.0 * static_cast<double>(used) / viewer::kStreamSize,
                      static_cast<double>(used) / static_cast<double>(plain));
    } else {
        std::snprintf(figures, sizeof figures, ", %zu coded bytes, coding ratio %.2f", used,
                      static_cast<double>(used) / static_cast<double>(plain));
    }
    std::string report =
        Counted(static_cast<std::size_t>(lines), "line", "lines") + ", " +
        Counted(static_cast<std::size_t>(manuscript.sectionCount()), "section", "sections") +
        figures;
    if (folded > 0)
        report += ", " + Counted(static_cast<std::size_t>(folded), "character folded",
                                 "characters folded");
    if (replaced > 0) report += ", " + std::to_string(replaced) + " replaced";
    // Unicode is tested first, so a Unicode image never gets the large-form reason, even when it
    // is not in the standard form.
    if (manuscript.IsUnicode())
        report += "; Unicode form (" +
                  (kept > 0 ? Counted(static_cast<std::size_t>(kept),
                                      "character without a code page 437 form",
                                      "characters without a code page 437 form")
                            : std::string("as the image came")) +
                  ")";
    else if (!standard)
        report += "; large form (" + LargeFormReason(manuscript, used) + ")";
    return report;
}

// Only exactly 1 takes the singular: 0 gives "0 lines".
std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace tome::writer
