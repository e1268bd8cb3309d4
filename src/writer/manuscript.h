// A manuscript as the author wrote it, before coding: what the source parser
// makes and the image writer turns into an image. Texts hold code page 437
// bytes; every item remembers where in the source it came from, so that an
// error can point at it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "viewer/line_decode.h"

namespace tome::writer {

// A place in a source file; line and column are 1-based, 0 when unknown.
struct Place {
    std::string file;
    int line = 0;
    int column = 0;
};

struct Diagnostic {
    Place place;
    std::string message;
};

// The errors of one run: all are counted, the earliest few in the source are
// kept, so that a source of a million faults costs no more than one of a few.
class Diagnostics {
  public:
    static constexpr std::size_t kKept = 20;

    void push_back(Diagnostic diagnostic);
    // How many errors were reported.
    std::size_t size() const { return count_; }
    // The earliest kKept by source line, in source order; those of one line
    // in the order they were reported.
    const std::vector<Diagnostic>& kept() const { return kept_; }
    // The same, for moving their places (an import maps them back into its
    // document).
    std::vector<Diagnostic>& kept() { return kept_; }

  private:
    std::vector<Diagnostic> kept_;
    std::size_t count_ = 0;
};

// "file:line:column: message", leaving out the parts that are unknown.
std::string FormatDiagnostic(const Diagnostic& diagnostic);

struct Text {
    std::string bytes;
    Place place;
};

struct Number {
    int value = 0;
    Place place;
};

enum class LineKind { kText, kBlockPlain, kBlockWithAttrs };

struct SourceLine {
    LineKind kind = LineKind::kText;
    // A text line: its characters and codes (tab, form feed, highlight
    // switches, page-break marks) as a text line holds them, before phrase
    // coding and without a raw-line marker.
    std::string text;
    // A block line: its runs; attr is used only with attributes.
    std::vector<viewer::BlockRun> runs;
    // A text line stored as a block line: the margin goes in front as blanks.
    bool margin_blanks = false;
    Place place;
};

struct Section {
    Text title;
    int first_line = 0;  // 1-based
};

// Output permission values as the author names them.
constexpr int kPermitNothing = 0;

struct Manuscript {
    std::string file;  // the source's name, for messages about the whole
    Text doc_title;
    std::vector<Text> title_page;
    std::vector<Text> info;
    Number left_margin{0, {}};
    Number colour_scheme{0, {}};
    Number menu_style{1, {}};
    int output_permission = viewer::kPermitBoth;
    bool phrase_coding = true;
    std::vector<Section> sections;
    std::vector<SourceLine> lines;
    std::vector<Diagnostic> warnings;    // what was bound, though not as written
    std::vector<std::string> art_files;  // the art files imported, as found
};

}  // namespace tome::writer
