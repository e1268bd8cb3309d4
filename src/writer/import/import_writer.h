// What the Markdown and man-page imports share: they lay a document out as
// styled characters and write it as manuscript source, the same text an
// author would write, so that binding, its errors and --dump stay one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "writer/manuscript.h"
#include "writer/source/typography.h"

namespace tome::writer {

enum class SourceFormat { kNative, kMarkdown, kMan };

// The three highlights of a text line, and none; then the styles that have
// colours of their own (struck text, code, lower headings, and a man page's
// underline, which the screen would otherwise show as its bold), which make
// their line a block line.
enum Style : std::uint8_t {
    kPlain,
    kBold,
    kItalic,
    kUnderline,
    kStrike,
    kCode,
    kSubheading,
    kEmphasis
};

// One character of a laid-out line and where in the document it came from.
struct Cell {
    char32_t ch = ' ';
    std::uint8_t style = kPlain;
    int line = 0;
    int column = 0;
    int link = 0;  // the link it belongs to, from 1 (ImportWriter::AddLink); 0 none
};
using Cells = std::vector<Cell>;

// An imported document as source text.
struct Imported {
    std::string source;
    std::vector<Place> origins;      // for each source line, its place in the document
    CharacterPlacements placements;  // characters folded or replaced
    std::vector<Diagnostic> warnings;
    // Set before the import: place each character in code page 437 as it is
    // found (--code-page-437), rather than keep it for the source's binding,
    // which writes the Unicode form for one code page 437 lacks.
    bool fold = false;
};

class ImportWriter {
  public:
    ImportWriter(const std::string& file, Imported& out, Diagnostics& errors)
        : file_(file), out_(out), errors_(errors) {}

    // The margin and colour scheme that the document's lines are written
    // for: block lines put the margin in front themselves and take their
    // colours from the scheme.
    void SetLook(int margin, int scheme) { margin_ = margin, scheme_ = scheme; }

    // Appends the UTF-8 `text` found at line:column to `cells`; a control
    // character is shown as the replacement mark, and where the import folds
    // a character without a code page 437 form is folded to a plain form, or
    // shown as the mark; each is counted. Malformed bytes are U+FFFD, with a
    // warning.
    void AddText(std::string_view text, std::uint8_t style, int line, int column, Cells& cells);
    // Appends one character the same way.
    void AddChar(char32_t ch, std::uint8_t style, int line, int column, Cells& cells);
    // The characters of UTF-8 `bytes` found at line:column, each malformed
    // stretch read as U+FFFD; the first few are told as warnings.
    std::u32string Decode(std::string_view bytes, int line, int column);

    // A text line: the cells with their highlights switched on and off, a
    // brace doubled, an "@" at the start doubled; trailing blanks dropped. A
    // line with coloured styles, with a tilde beside highlights, or with a
    // glyph whose code a text line reads as a switch, or one that would open
    // with the prefix of a program link or of a screen-only line, is written
    // as a block line in the scheme's colours instead, unless only its
    // colours ask for one and it holds a character code page 437 lacks,
    // which a block line would lose: its colours are then left out.
    void TextLine(const Cells& cells, int line);
    // A link's target, as the source writes it: a section's name or a web
    // address. Returns the number that cells of the link carry.
    int AddLink(std::string target) {
        link_targets_.push_back(std::move(target));
        return static_cast<int>(link_targets_.size());
    }
    bool HasLinks() const { return !link_targets_.empty(); }
    // The source written so far.
    std::string& source() { return out_.source; }

    // A directive, "@name value", the value's braces doubled.
    void Directive(const std::string& name, const Cells& value, int line);
    // A source line as it stands; `column` is where it begins in the
    // document.
    void SourceLine(const std::string& text, int line, int column = 1);

    void Error(int line, int column, std::string message) {
        errors_.push_back({{file_, line, column}, std::move(message)});
    }
    void Warning(int line, int column, std::string message) {
        out_.warnings.push_back({{file_, line, column}, std::move(message)});
    }

    const std::string& file() const { return file_; }

  private:
    void BlockLine(const Cells& cells, std::size_t end, int line);

    const std::string& file_;
    Imported& out_;
    Diagnostics& errors_;
    int margin_ = 0, scheme_ = 0;
    std::vector<std::string> link_targets_;
    int bad_utf8_ = 0;  // the malformed stretches decoded
};

// Lines of `width` columns at most, broken at blanks; a word longer than a
// line stands whole on a line of its own when it has at most `whole`
// columns, and is cut otherwise. A cell holding '\n' forces a break. A
// cell takes its character's columns (CellColumns).
std::vector<Cells> WrapCells(const Cells& cells, int width, int whole = 0);

// The columns a cell's character takes: two for a wide one, none for a
// combining mark.
int CellColumns(const Cell& cell);
// The columns of a row of cells.
int CellsColumns(const Cells& cells);

// A title of at most `limit` characters: a longer one is cut behind its last
// whole word that fits (or at the limit, when no word does), with a warning
// that names `what` it is.
Cells CutTitle(const Cells& text, std::size_t limit, const std::string& what, ImportWriter& out);

// Puts the places of errors found in the imported source back into the
// document they came from.
void MapToDocument(const Imported& imported, const std::string& source_name,
                   std::vector<Diagnostic>& diagnostics);

// The format of `file` by its --from name or, without one, its extension.
// Returns false for an unknown --from name.
bool ChooseFormat(const std::string& from, const std::string& file, SourceFormat& format);

// Reads the source `file` ("-": the standard input) and, for a document of
// another format, imports it. Returns false with `error` set when the file
// cannot be read; the import's errors go to `errors`.
// Headings down to this level start sections by default: a Markdown "###",
// a man page's subsections.
constexpr int kDefaultHeadingDepth = 3;
constexpr int kMaxHeadingDepth = 4;

bool ReadSource(const std::string& file, SourceFormat format, int width, Imported& out,
                Diagnostics& errors, std::string& error, int heading_depth = kDefaultHeadingDepth);

// Lays out a Markdown document (`width` columns of text, 0 for the default;
// headings "##" down to `heading_depth` start sections, "###" a subsection)
// or a rendered man page as source. Returns false when there were errors.
bool ImportMarkdown(std::string_view text, const std::string& file, int width, Imported& out,
                    Diagnostics& errors, int heading_depth = kDefaultHeadingDepth);
bool ImportManPage(std::string_view text, const std::string& file, Imported& out,
                   Diagnostics& errors, int heading_depth = kDefaultHeadingDepth);

}  // namespace tome::writer
