/*
 * Shared checks for the fuzz targets, where any broken invariant goes through Fail, which prints
 * and aborts. DecodeLines wraps the bytes in a ManuscriptImage and a LineDecoder and decodes each
 * line plain and with highlight codes, testing text length and returning whether every coded line
 * fits the width limit. DecodeEveryLine treats a wide line as a finding, while the frame variant
 * only decodes. CheckImport checks the import's own result, then parses and builds its source,
 * maps every diagnostic back into the document and checks its place, and decodes any image that
 * binds without errors.
 */
#include "fuzz_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/unicode.h"
#include "viewer/image.h"
#include "viewer/image_check.h"
#include "viewer/line_decode.h"
#include "writer/coding/image_writer.h"
#include "writer/coding/phrase_coder.h"
#include "writer/source/source_parser.h"

namespace tome::fuzz {

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

namespace {

// Every line, and one beyond; true when every line is at most 255 columns
// wide.
bool DecodeLines(std::uint8_t* bytes, std::size_t size) {
    viewer::ManuscriptImage image(bytes, size);
    viewer::LineDecoder decoder(image);
    decoder.MakeMarginText();
    std::string text;
    bool narrow = true;
    // The loop runs one past the last line, so a request beyond the image is also decoded: with 3
    // lines, n goes 1 to 4, and at 4 both LineText calls run before the break.
    for (viewer::LineNumber n = 1; n <= image.lineCount() + 1; ++n) {
        decoder.LineText(n, false, text);
        // UTF-8 is held to 255 by its columns, each run's on its own.
        if (image.IsUnicode() ? text::TextColumns(text) > 2 * viewer::kMaxLineText
                              : text.size() > viewer::kMaxLineText)
            Fail("a line's text is longer than 255");
        // The highlighted text is not inspected; only the decoding has to run without a finding.
        decoder.LineText(n, true, text);
        // Ends the loop before image.Line is asked for a line past the last.
        if (n > image.lineCount()) break;
        // Width is measured on the coded line, not the decoded text, and a wide line only clears
        // the flag, so the remaining lines still get decoded.
        if (viewer::LineWidth(image.Line(n), image.phraseCoding() != 0, image.leftMargin(),
                              image.IsUnicode()) > viewer::kMaxLineWidth)
            narrow = false;
    }
    return narrow;
}

}  // namespace

void DecodeEveryLine(std::uint8_t* bytes, std::size_t size) {
    if (!DecodeLines(bytes, size)) Fail("a line of an accepted image is wider than 255 columns");
}

void DecodeEveryLineOfAFrame(std::uint8_t* bytes, std::size_t size) {
    // A frame-only image may hold wide lines, so the width answer is dropped.
    DecodeLines(bytes, size);
}

namespace {

void CheckWidths(const writer::Manuscript& manuscript) {
    for (const writer::SourceLine& line : manuscript.lines) {
        if (line.kind != writer::LineKind::kText) continue;
        std::string coded = writer::CodeTextLine(line.text, false);
        // LineWidth gets only a pointer, so the coded text must end in the line end byte for the
        // measure to stop.
        coded += static_cast<char>(viewer::kLineEnd);
        if (viewer::LineWidth(reinterpret_cast<const std::uint8_t*>(coded.data()), false,
                              manuscript.left_margin.value) > viewer::kMaxLineWidth)
            Fail("an import without errors or warnings makes a line wider than 255 columns");
    }
}

void CheckPlaces(std::string_view document, const std::vector<writer::Diagnostic>& diagnostics) {
    // Counts lines as newlines plus one, so "a\nb" accepts places 0 to 2 and an empty document
    // accepts 0 and 1.
    const auto lines = std::count(document.begin(), document.end(), '\n') + 1;
    for (const writer::Diagnostic& d : diagnostics) {
        if (d.message.empty()) Fail("a diagnostic without a message");
        if (d.place.file != kDocumentName) Fail("a diagnostic points outside the document");
        if (d.place.line < 0 || d.place.line > lines)
            Fail("a diagnostic points past the document's end");
    }
}

}  // namespace

void CheckImport(std::string_view document, bool imported, const writer::Imported& out,
                 const writer::Diagnostics& import_errors, bool lines_may_be_wide) {
    if (imported != (import_errors.size() == 0)) Fail("the import's answer and errors disagree");
    CheckPlaces(document, import_errors.kept());
    CheckPlaces(document, out.warnings);
    CheckPlaces(document, out.placements.warnings());
    // Each newline in the source needs one origin, so "x\ny\n" needs exactly 2, and a non-empty
    // source must end in a newline.
    const auto source_lines = std::count(out.source.begin(), out.source.end(), '\n');
    if (static_cast<std::size_t>(source_lines) != out.origins.size() ||
        (!out.source.empty() && out.source.back() != '\n'))
        Fail("a source line without its place in the document");
    // As in tome-bind, the source is read under its own name, and its places
    // then put back into the document.
    const std::string name = std::string(kDocumentName) + (out.origins.empty() ? "" : "#imported");
    writer::Manuscript manuscript;
    writer::Diagnostics errors;
    // The build runs even when parsing failed, adding its errors to the same list.
    const bool parsed = writer::ParseSource(out.source, name, manuscript, errors);
    std::vector<std::uint8_t> image;
    const bool built = writer::BuildImage(manuscript, image, errors);
    // Places are mapped back before checking, since CheckPlaces fails any place whose file is not
    // kDocumentName.
    writer::MapToDocument(out, name, errors.kept());
    writer::MapToDocument(out, name, manuscript.warnings);
    CheckPlaces(document, errors.kept());
    CheckPlaces(document, manuscript.warnings);
    if (imported && out.warnings.empty() && !lines_may_be_wide) CheckWidths(manuscript);
    // A refusal by either step must leave at least one error.
    if (!parsed || !built) {
        if (errors.size() == 0) Fail("an imported source refused without a message");
        return;
    }
    // Parsed and built, yet with errors, the image is not held to the reader's check.
    if (errors.size() != 0) return;
    if (!viewer::CheckImage(image.data(), image.size()).empty())
        Fail("an imported source makes an image the reader refuses");
    DecodeEveryLine(image.data(), image.size());
}

}  // namespace tome::fuzz
