// A manuscript as the author wrote it, before coding: what the source parser
// makes and the image writer turns into an image. Texts hold code page 437
// bytes; every item remembers where in the source it came from, so that an
// error can point at it.
#pragma once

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
    std::vector<Diagnostic> warnings;  // what was bound, though not as written
};

}  // namespace tome::writer
