#include "writer/source/ansi_import.h"

#include <algorithm>
#include <cstdio>

#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"
#include "viewer/image.h"
#include "writer/coding/block_coder.h"

namespace tome::writer {

namespace {

constexpr int kArtWidth = 80;
constexpr char kEscape = 27;
constexpr char kEndOfArt = 26;             // a SAUCE record may follow it
constexpr std::uint8_t kBlankAttr = 0x07;  // cells the cursor moved over
constexpr int kTabWidth = 8;
constexpr char kDelete = 0x7F;  // shown as its code page 437 glyph, as a control below 32 is
// The box-drawing and block characters, by which art in UTF-8 is known.
constexpr char32_t kFirstDrawing = 0x2500, kLastDrawing = 0x259F;

// ANSI colour numbers (black, red, green, yellow, blue, magenta, cyan, white)
// as PC colours.
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Pen {
    int fore = 7, back = 0;
    bool bold = false, blink = false, reverse = false;

    std::uint8_t Attr() const {
        int f = fore | (bold ? 8 : 0), b = back | (blink ? 8 : 0);
        if (reverse) std::swap(f, b);
        return static_cast<std::uint8_t>(b * 16 + f);
    }
};

class ArtReader {
  public:
    ArtReader(const std::string& file, const Place& from, LineStore& lines, Diagnostics& errors)
        : file_(file), from_(from), lines_(lines), errors_(errors) {}

    // Reads code page 437 bytes, or after KeepClusters UTF-8 for the
    // Unicode form, each grapheme cluster a cell.
    bool Read(std::string_view art);
    void KeepClusters(Manuscript& manuscript, CharacterPlacements& placements) {
        utf8_ = &manuscript;
        placements_ = &placements;
    }

  private:
    void Put(std::uint8_t attr, std::uint8_t ch);
    void PutCluster(std::string_view cluster);
    void EndRow();
    void Forward(int count);
    void SelectGraphics(std::string_view params);
    // Reads the escape sequence at art[at] (the ESC) and returns the
    // position behind it, or npos after an error.
    std::size_t ReadEscape(std::string_view art, std::size_t at);
    void Error(std::size_t at, std::string message) {
        const int column = static_cast<int>(at - line_start_) + 1;
        errors_.push_back({{file_, line_number_, column}, std::move(message)});
    }

    const std::string& file_;
    const Place from_;
    LineStore& lines_;
    Diagnostics& errors_;

    Pen pen_;
    std::vector<viewer::BlockRun> row_;
    int column_ = 0;  // cells in the row so far
    int line_number_ = 1;
    std::size_t line_start_ = 0;
    Manuscript* utf8_ = nullptr;  // counts the characters code page 437 lacks
    CharacterPlacements* placements_ = nullptr;
    std::size_t at_ = 0;  // where the cluster being put starts
};

void ArtReader::Put(std::uint8_t attr, std::uint8_t ch) {
    // The screen wraps to the next row only when a character comes after the
    // last column, so a full row followed by a line end is one row.
    if (column_ == kArtWidth) EndRow();
    AppendCells(row_, attr, ch, 1);
    ++column_;
}

void ArtReader::PutCluster(std::string_view cluster) {
    const text::Utf8Char first = text::DecodeUtf8Char(cluster);
    if (text::CellWidth(first.ch) < 0) {
        const Place place{file_, line_number_, static_cast<int>(at_ - line_start_) + 1};
        Put(pen_.Attr(),
            static_cast<std::uint8_t>(placements_->Replace(
                "control character " + CodePointName(first.ch) + " cannot stand in a manuscript",
                place)[0]));
        return;
    }
    const bool lone = first.length == cluster.size();
    if (!lone || text::UnicodeToCp437(first.ch) < 0) ++utf8_->beyond_code_page;
    // A wide character that does not fit in the row goes to the next.
    const int width = text::ClusterWidth(cluster) == 2 ? 2 : 1;
    if (column_ + width > kArtWidth) EndRow();
    AppendClusterCells(row_, pen_.Attr(), cluster, 1);
    column_ += width;
}

void ArtReader::EndRow() {
    SourceLine line;
    line.kind = LineKind::kBlockWithAttrs;
    line.runs = std::move(row_);
    line.place = from_;
    lines_.push_back(std::move(line));
    row_.clear();
    column_ = 0;
}

void ArtReader::Forward(int count) {
    const int cells = std::min(count, kArtWidth - column_);
    AppendCells(row_, kBlankAttr, ' ', cells);
    column_ += cells;
}

void ArtReader::SelectGraphics(std::string_view params) {
    if (params.empty()) params = "0";
    std::size_t start = 0;
    while (start <= params.size()) {
        std::size_t end = params.find(';', start);
        if (end == std::string_view::npos) end = params.size();
        int n = 0;
        for (std::size_t i = start; i < end && n < 1000; ++i) n = n * 10 + (params[i] - '0');
        if (n == 0)
            pen_ = Pen{};
        else if (n == 1)
            pen_.bold = true;
        else if (n == 5 || n == 6)
            pen_.blink = true;
        else if (n == 7)
            pen_.reverse = true;
        else if (n == 22)
            pen_.bold = false;
        else if (n == 25)
            pen_.blink = false;
        else if (n == 27)
            pen_.reverse = false;
        else if (n >= 30 && n <= 37)
            pen_.fore = kPcColour[n - 30];
        else if (n == 39)
            pen_.fore = 7;
        else if (n >= 40 && n <= 47)
            pen_.back = kPcColour[n - 40];
        else if (n == 49)
            pen_.back = 0;
        else if (n >= 90 && n <= 97)
            pen_.fore = kPcColour[n - 90] | 8;
        else if (n >= 100 && n <= 107)
            pen_.back = kPcColour[n - 100] | 8;
        // Other renditions have no form on the text screen and are ignored.
        start = end + 1;
    }
}

std::size_t ArtReader::ReadEscape(std::string_view art, std::size_t at) {
    if (at + 1 >= art.size() || art[at + 1] != '[') {
        Error(at, "an escape that is not a CSI sequence (ESC [) cannot be imported");
        return std::string_view::npos;
    }
    std::size_t end = at + 2;
    while (end < art.size() &&
           ((art[end] >= '0' && art[end] <= '9') || art[end] == ';' || art[end] == '?'))
        ++end;
    if (end >= art.size()) {
        Error(at, "the escape sequence is cut short by the end of the file");
        return std::string_view::npos;
    }
    const std::string_view params = art.substr(at + 2, end - at - 2);
    switch (art[end]) {
        case 'm':
            if (params.find('?') != std::string_view::npos) break;
            SelectGraphics(params);
            break;
        case 'C': {
            int n = 0;
            for (char c : params) n = c >= '0' && c <= '9' ? std::min(n * 10 + (c - '0'), 999) : n;
            Forward(std::max(n, 1));
            break;
        }
        case 'J':  // clearing the screen or the line, and the screen modes,
        case 'K':  // do not change what the art shows
        case 'h':
        case 'l':
            break;
        default: {
            // The final byte may be any byte at all: one that is not a
            // visible ASCII character is named by its value.
            const auto final_byte = static_cast<unsigned char>(art[end]);
            char shown[8];
            std::snprintf(shown, sizeof shown,
                          final_byte > ' ' && final_byte < 0x7F ? "%c" : "\\x%02X", final_byte);
            Error(at, std::string("escape sequence ESC [") + std::string(params) + shown +
                          " cannot be imported: only colours (m) and cursor forward (C) can");
            return std::string_view::npos;
        }
    }
    return end + 1;
}

bool ArtReader::Read(std::string_view art) {
    const std::size_t errors_before = errors_.size();
    for (std::size_t at = 0; at < art.size();) {
        const char c = art[at];
        if (c == kEndOfArt) break;
        if (c == kEscape) {
            at = ReadEscape(art, at);
            if (at == std::string_view::npos) return false;
            continue;
        }
        if (c == '\n') {
            EndRow();
            ++line_number_;
            line_start_ = at + 1;
        } else if (c == '\t') {
            Forward(kTabWidth - column_ % kTabWidth);
        } else if (utf8_ && static_cast<std::uint8_t>(c) >= ' ' && c != kDelete) {
            at_ = at;
            const std::size_t end = text::NextGraphemeBoundary(art, at);
            PutCluster(art.substr(at, end - at));
            at = end;
            continue;
        } else if (c != '\r') {
            Put(pen_.Attr(), static_cast<std::uint8_t>(c));
        }
        ++at;
    }
    if (column_ > 0) EndRow();
    return errors_.size() == errors_before;
}

}  // namespace

namespace {

std::string OneCellMissing(char32_t ch) {
    std::string message = "'";
    text::AppendUtf8(message, ch);
    message += "' (";
    message += CodePointName(ch);
    message += ") has no one-cell code page 437 form";
    return message;
}

// The characters of the art up to its end mark, when it is UTF-8 that draws
// with box or block characters; false for art that is read byte by byte.
bool DecodeDrawing(std::string_view art, std::u32string& chars) {
    art = art.substr(0, art.find(kEndOfArt));
    bool drawn = false;
    for (std::size_t at = 0; at < art.size();) {
        const text::Utf8Char next = text::DecodeUtf8Char(art.substr(at));
        if (next.status != text::Utf8Char::kGood) return false;
        drawn = drawn || (next.ch >= kFirstDrawing && next.ch <= kLastDrawing);
        chars += next.ch;
        at += next.length;
    }
    return drawn;
}

}  // namespace

bool IsUtf8Art(std::string_view art) {
    std::u32string chars;
    return DecodeDrawing(art, chars);
}

bool ImportAnsiArt(std::string_view art, const std::string& file, const Place& from,
                   Manuscript& manuscript, Diagnostics& errors, CharacterPlacements& placements) {
    ArtReader reader(file, from, manuscript.lines, errors);
    std::u32string chars;
    if (!DecodeDrawing(art, chars)) return reader.Read(art);
    if (manuscript.unicode) {
        reader.KeepClusters(manuscript, placements);
        return reader.Read(art.substr(0, art.find(kEndOfArt)));
    }
    // One byte a character, so that the art's columns stay as they were.
    std::string cells;
    int line = 1, column = 1;
    for (std::size_t i = 0; i < chars.size(); ++i, ++column) {
        const char32_t ch = chars[i];
        if (ch == '\n') line += 1, column = 0;
        if (ch < 0x80) {
            cells += static_cast<char>(ch);
            continue;
        }
        const Place place{file, line, column};
        text::Cp437Place placed = text::PlaceInCp437(ch);
        if (placed.fit != text::Cp437Place::kExact) ++manuscript.beyond_code_page;
        cells += placed.codes.size() == 1 ? placements.Place(ch, std::move(placed), place)
                                          : placements.Replace(OneCellMissing(ch), place);
    }
    return reader.Read(cells);
}

}  // namespace tome::writer
