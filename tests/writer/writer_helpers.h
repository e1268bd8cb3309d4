// Helpers for the writer's tests: sources bound in memory, and their errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "writer/coding/image_writer.h"
#include "writer/manuscript.h"
#include "writer/source/source_parser.h"

namespace tome::writer::testing {

// Parses and builds; on success `image` holds the image and errors is empty.
inline std::vector<Diagnostic> TryBind(const std::string& source, std::vector<std::uint8_t>& image,
                                       const std::string& file = "m.txt") {
    Manuscript manuscript;
    Diagnostics errors;
    const bool parsed = ParseSource(source, file, manuscript, errors);
    if (BuildImage(manuscript, image, errors) && parsed) return {};
    return errors.kept();
}

// The image of a source that must bind; every error is written into `failure`.
inline std::vector<std::uint8_t> MustBind(const std::string& source, std::string& failure) {
    std::vector<std::uint8_t> image;
    for (const Diagnostic& error : TryBind(source, image))
        failure += FormatDiagnostic(error) + "\n";
    return image;
}

// Parses `source` with its texts in UTF-8 and codes it.
inline std::vector<std::uint8_t> BindUnicode(const std::string& source, std::string& failure) {
    Manuscript manuscript;
    manuscript.unicode = true;
    Diagnostics errors;
    std::vector<std::uint8_t> image;
    const bool parsed = ParseSource(source, "m.txt", manuscript, errors);
    if (!BuildImage(manuscript, image, errors) || !parsed)
        for (const Diagnostic& error : errors.kept()) failure += FormatDiagnostic(error) + "\n";
    return image;
}

// count lines: `text`, or `text` followed by its number (from 1).
inline std::string Lines(int count, const std::string& text, bool numbered = false) {
    std::string lines;
    for (int i = 1; i <= count; ++i)
        lines += text + (numbered ? std::to_string(i) : std::string()) + "\n";
    return lines;
}

// count sections "S1", "S2", ..., each of one line "x".
inline std::string Sections(int count) {
    std::string source;
    for (int i = 1; i <= count; ++i) source += "@section S" + std::to_string(i) + "\nx\n";
    return source;
}

}  // namespace tome::writer::testing
