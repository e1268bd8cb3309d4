// A manuscript as the author wrote it, before coding: what the source parser
// makes and the image writer turns into an image. Texts hold code page 437
// bytes, or UTF-8 in a manuscript bound in the Unicode form; every item
// remembers where in the source it came from, so that an error can point at
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

enum class LineKind : std::uint8_t { kText, kBlockPlain, kBlockWithAttrs };

// The most bytes of a block run's cluster: what its length byte counts.
constexpr std::size_t kMaxClusterBytes = 255;

// The one copy of a block run's cluster, kept while tome-bind runs: a run
// holds a view of its cluster, so that runs copy as cheaply as bytes. A
// manual holds few distinct clusters.
std::string_view KeepCluster(std::string_view cluster);

struct SourceLine {
    LineKind kind = LineKind::kText;
    // A text line: its characters and codes (tab, form feed, highlight
    // switches, page-break marks) as a text line holds them, before phrase
    // coding and without a raw-line marker. In the Unicode form a tilde
    // shown as itself is kShownTilde, which UTF-8 never holds.
    std::string text;
    static constexpr char kShownTilde = '\xFF';
    // A block line: its runs; attr is used only with attributes; a
    // cluster is one KeepCluster holds.
    std::vector<viewer::BlockRun> runs;
    // A text line stored as a block line: the margin goes in front as blanks.
    bool margin_blanks = false;
    Place place;
};

// The lines of a manuscript packed one behind the other: a record of a few
// bytes each and their texts and runs in one store, so that a source of
// millions of lines takes little more memory than its text. A line is handed
// out whole, as a copy, or as a view of its text.
class LineStore {
  public:
    // Room for `lines` lines of `bytes` bytes in all, asked for before a
    // source is read, so that the store does not grow by copies.
    void reserve(std::size_t lines, std::size_t bytes);
    void push_back(const SourceLine& line);
    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }

    SourceLine operator[](std::size_t i) const;
    SourceLine front() const { return (*this)[0]; }
    SourceLine back() const { return (*this)[size() - 1]; }
    LineKind kind(std::size_t i) const { return static_cast<LineKind>(records_[i].kind); }
    // A text line's text, in place.
    std::string_view text(std::size_t i) const;
    Place place(std::size_t i) const;
    // The bytes of all texts and runs held.
    std::size_t held_bytes() const { return bytes_.size(); }

    // Walks the lines as copies.
    class Iterator {
      public:
        Iterator(const LineStore& store, std::size_t i) : store_(&store), i_(i) {}
        SourceLine operator*() const { return (*store_)[i_]; }
        Iterator& operator++() { return ++i_, *this; }
        bool operator!=(const Iterator& other) const { return i_ != other.i_; }

      private:
        const LineStore* store_;
        std::size_t i_;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, size()}; }

  private:
    // 16 bytes a line. A line's bytes end where the next line's start.
    struct Record {
        std::uint64_t at : 40;    // where its bytes start in bytes_
        std::uint64_t file : 21;  // in files_
        std::uint64_t kind : 2;
        std::uint64_t margin_blanks : 1;
        int line, column;
    };
    static_assert(sizeof(Record) == 16);
    std::size_t ByteCount(std::size_t i) const;
    std::vector<Record> records_;
    std::string bytes_;
    std::vector<std::string> files_;
};

struct Section {
    Text title;
    int first_line = 0;  // 1-based
    int level = 1;       // 1 a section, 2 a subsection, 3 below that
};

// A link in a text line: its characters in the line's text and where it
// leads, a section by its name or a web address.
struct Link {
    std::size_t line = 0;  // 0-based, in Manuscript::lines
    int place = 0;         // its first character in the line's text, from 1
    int length = 0;
    std::string target;  // as written
    int section = 0;     // the section it leads to, from 1; 0 for a web address
    Place where;
};

// A paragraph of flowing text: the reader lays lines first_line (1-based)
// to first_line + lines - 1 out afresh at its width; rows after the first
// begin with the first `hang` columns of its second line.
struct Flow {
    int first_line = 0;
    int lines = 0;
    int hang = 0;
    Place place;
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
    // The texts hold UTF-8 (a text line: ASCII, its codes and characters
    // beyond ASCII as UTF-8), for the Unicode form; block lines hold code
    // page 437 bytes and, in the Unicode form, clusters for the rest.
    bool unicode = false;
    // The characters of texts and block lines that code page 437 lacks:
    // kept as UTF-8, or else folded or replaced.
    int beyond_code_page = 0;
    // Set before the source is read in code page 437: the reading stops at
    // the first such character, as the source is then read again in UTF-8.
    bool stop_beyond_code_page = false;
    std::vector<Section> sections;
    std::vector<Flow> flows;  // in line order
    LineStore lines;
    std::vector<Link> links;             // in the order of their lines and places
    std::vector<Diagnostic> warnings;    // what was bound, though not as written
    std::vector<std::string> art_files;  // the art files imported, as found
};

}  // namespace tome::writer
