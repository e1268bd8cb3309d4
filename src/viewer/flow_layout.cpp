#include "viewer/flow_layout.h"

#include <algorithm>
#include <cstdint>

#include "text/unicode.h"
#include "viewer/image.h"

namespace tome::viewer {

namespace {

// One character of a line (a byte, or a cluster of UTF-8) or a code that
// takes no column and is no character: a highlight code or an attribute
// mark. Its bytes are begin..end-1 of the line.
struct Unit {
    std::size_t begin = 0, end = 0;
    int columns = 0;
    bool code = false;
};

Unit UnitAt(std::string_view text, std::size_t at, bool utf8) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    // Printable ASCII is a character of one column, unless a mark that
    // follows it joins it in a cluster.
    if (byte >= 0x20 && byte < 0x7f &&
        (!utf8 || at + 1 == text.size() || static_cast<std::uint8_t>(text[at + 1]) < 0x80))
        return {at, at + 1, 1, false};
    if (const std::size_t mark = AttrMarkAt(text, at); mark > 0) return {at, at + mark, 0, true};
    if (IsHighlightOn(byte) || IsHighlightOff(byte)) return {at, at + 1, 0, true};
    if (!utf8) return {at, at + 1, 1, false};
    // In the text, but no column on screen.
    if (byte == unicode::kPageBreakText) return {at, at + 1, 0, false};
    const text::ClusterExtent cluster = text::NextCluster(text, at);
    return {at, cluster.end, std::max(cluster.width, 0), false};
}

// A word of a line: its bytes, the columns it takes, the characters of the
// line in front of it, and whether codes stand in it.
struct Word {
    std::size_t begin = 0, end = 0;
    int columns = 0;
    int place = 0;
    bool codes = false;
};

// A line of the paragraph read a unit at a time, counting its characters.
class LineReader {
  public:
    LineReader(std::string_view text, bool utf8) : text_(text), utf8_(utf8) {}

    bool AtEnd() const { return at_ >= text_.size(); }
    Unit Peek() const { return UnitAt(text_, at_, utf8_); }
    // Passes the unit, which Peek gave; the characters read so far.
    int Take(const Unit& unit) {
        at_ = unit.end;
        return unit.code ? place_ : ++place_;
    }

    // Reads the units that fill the line's first `columns` columns (a code
    // behind them is left for the rest), handing each and its place to
    // `each`.
    template <class Each>
    void ReadHang(int columns, Each each) {
        for (int used = 0; !AtEnd() && used < columns;) {
            const Unit unit = Peek();
            if (used + unit.columns > columns) break;
            each(unit, Take(unit));
            used += unit.columns;
        }
    }

    // The next word, the blanks in front of it passed over; false at the end.
    bool NextWord(Word& word) {
        Unit unit;
        for (;;) {
            if (PlainBlankAt(at_)) {
                ++at_;
                ++place_;
            } else if (!AtEnd() && IsBlank(unit = Peek())) {
                Take(unit);
            } else {
                break;
            }
        }
        if (AtEnd()) return false;
        word = {at_, at_, 0, place_, false};
        while (!AtEnd()) {
            if (const int run = AsciiRun(); run > 0) {
                at_ += static_cast<std::size_t>(run);
                place_ += run;
                word.columns += run;
                continue;
            }
            if (PlainBlankAt(at_) || IsBlank(unit = Peek())) break;
            Take(unit);
            word.columns += unit.columns;
            word.codes = word.codes || unit.code;
        }
        word.end = at_;
        return true;
    }

  private:
    // The printable ASCII from here up to a blank: characters of a column
    // each, but for one that a mark behind it may join in a cluster.
    int AsciiRun() const {
        std::size_t end = at_;
        while (end < text_.size() && static_cast<std::uint8_t>(text_[end]) > ' ' &&
               static_cast<std::uint8_t>(text_[end]) < 0x7f)
            ++end;
        if (utf8_ && end > at_ && end < text_.size() &&
            static_cast<std::uint8_t>(text_[end]) >= 0x80)
            --end;
        return static_cast<int>(end - at_);
    }
    // A blank that no mark behind it joins, seen without reading a unit.
    bool PlainBlankAt(std::size_t at) const {
        return at < text_.size() && text_[at] == ' ' &&
               (!utf8_ || at + 1 == text_.size() ||
                static_cast<std::uint8_t>(text_[at + 1]) < 0x80);
    }
    bool IsBlank(const Unit& unit) const {
        return text_[unit.begin] == ' ' && unit.end == unit.begin + 1;
    }

    std::string_view text_;
    bool utf8_;
    std::size_t at_ = 0;
    int place_ = 0;
};

constexpr char OffCode(char on) {
    return on == 3 ? 4 : on == 6 ? 5 : 17;
}

// Fills rows word by word, keeping track of the highlight. A word that fits
// goes onto its row whole; only a word with codes in it, a word wider than a
// row, or the characters' places asked for make it go a unit at a time.
class RowFiller {
  public:
    RowFiller(int width, int hang, bool utf8, std::string prefix, bool places)
        : room_(std::max(width, hang + 1) - hang),
          hang_(hang),
          utf8_(utf8),
          prefix_(std::move(prefix)),
          keep_places_(places) {
        ReserveRow();
    }

    // Room for the rows of `bytes` of text from `lines` lines, at one row
    // per room's worth of bytes: a paragraph's vectors are made once.
    void Expect(std::size_t lines, std::size_t bytes) {
        const std::size_t rows = bytes / static_cast<std::size_t>(room_) + 2;
        rows_.reserve(rows);
        row_lines_.reserve(rows);
        line_rows_.reserve(lines);
    }

    // A unit of the first line's hang, which begins the first row.
    void PutPrefixUnit(std::string_view text, const Unit& unit, int place) {
        const std::string_view bytes = text.substr(unit.begin, unit.end - unit.begin);
        row_ += bytes;
        if (unit.code) Track(bytes);
        Place(0, place, prefix_columns_, unit.columns);
        prefix_columns_ += unit.columns;
    }
    // Blanks that fill out the first row's hang.
    void PadPrefix() {
        row_.append(static_cast<std::size_t>(std::max(hang_ - prefix_columns_, 0)), ' ');
    }

    // The words put from here on come from line `line` of the paragraph.
    void BeginLine(std::string_view text, int line) {
        line_rows_.push_back(static_cast<int>(rows_.size()));
        line_begun_ = true;
        text_ = text;
        line_ = line;
    }

    void PutWord(const Word& word) {
        // Codes alone between blanks change the colours, and take no room.
        if (word.columns == 0) {
            row_.append(text_, word.begin, word.end - word.begin);
            return PutUnits(word, true);
        }
        if (used_ > 0 && used_ + 1 + word.columns > room_) EndRow();
        // A line starts on the row that holds its first word.
        if (line_begun_) line_rows_.back() = static_cast<int>(rows_.size());
        line_begun_ = false;
        if (used_ > 0) {
            row_ += ' ';
            ++used_;
        }
        if (used_ + word.columns > room_) return PutUnits(word, false);
        row_.append(text_, word.begin, word.end - word.begin);
        if (keep_places_ || word.codes) return PutUnits(word, true);
        if (row_line_ < 0) row_line_ = line_;
        used_ += word.columns;
    }

    FlowRows Finish() {
        EndRow();
        return {std::move(rows_), std::move(line_rows_), std::move(row_lines_), std::move(places_)};
    }

  private:
    // The word a unit at a time: its characters placed and its codes
    // followed; unless its bytes are `on_row` already, each put, and the row
    // ended where the next does not fit (only a word wider than a whole row
    // gets there).
    void PutUnits(const Word& word, bool on_row) {
        int place = word.place;
        for (std::size_t at = word.begin; at < word.end;) {
            const Unit unit = UnitAt(text_, at, utf8_);
            const std::string_view bytes = text_.substr(at, unit.end - at);
            if (!on_row) {
                if (used_ + unit.columns > room_ && used_ > 0) EndRow();
                row_ += bytes;
            }
            if (unit.code)
                Track(bytes);
            else
                Place(line_, ++place, hang_ + used_, unit.columns);
            used_ += unit.columns;
            at = unit.end;
        }
    }
    void Place(int line, int place, int column, int columns) {
        if (columns == 0) return;
        if (row_line_ < 0) row_line_ = line;
        if (keep_places_) row_places_.push_back({line, place, column, columns});
    }
    void Track(std::string_view code) {
        if (AttrMarkAt(code, 0) > 0) {
            attr_ = code[1] == kAttrSet ? std::string(code) : std::string();
            return;
        }
        const auto byte = static_cast<std::uint8_t>(code[0]);
        if (IsHighlightOn(byte)) open_ = code[0];
        if (IsHighlightOff(byte)) open_ = 0;
    }
    void EndRow() {
        if (open_ != 0) row_ += OffCode(open_);
        rows_.push_back(std::move(row_));
        row_lines_.push_back(row_line_);
        row_line_ = -1;
        if (keep_places_) places_.push_back(std::move(row_places_));
        row_places_.clear();
        row_ = prefix_ + attr_;
        ReserveRow();
        if (open_ != 0) row_ += open_;
        used_ = 0;
    }
    // Room for a row of single bytes and its codes at once, rather than
    // growing as the words come.
    void ReserveRow() {
        row_.reserve(prefix_.size() + attr_.size() + static_cast<std::size_t>(room_) + 8);
    }

    int room_;
    int hang_;
    bool utf8_;
    int prefix_columns_ = 0;
    std::string prefix_;
    bool keep_places_;
    std::string_view text_;
    int line_ = 0;
    std::string row_;
    int row_line_ = -1;
    int used_ = 0;
    char open_ = 0;
    std::string attr_;  // the attribute mark in force, if any
    bool line_begun_ = false;
    std::vector<std::string> rows_;
    std::vector<int> line_rows_;
    std::vector<int> row_lines_;
    std::vector<FlowChar> row_places_;
    std::vector<std::vector<FlowChar>> places_;
};

// The first `hang` columns of a line, filled out with blanks, without its
// highlight codes.
std::string Prefix(std::string_view line, bool utf8, int hang) {
    std::string prefix;
    int columns = 0;
    LineReader(line, utf8).ReadHang(hang, [&](const Unit& unit, int) {
        if (unit.columns == 0) return;
        prefix += line.substr(unit.begin, unit.end - unit.begin);
        columns += unit.columns;
    });
    return prefix + std::string(static_cast<std::size_t>(std::max(hang - columns, 0)), ' ');
}

}  // namespace

std::vector<std::string> LayOutFlow(const FlowText& paragraph, int width) {
    return LayOutFlowRows(paragraph, width, false).rows;
}

FlowRows LayOutFlowRows(const FlowText& paragraph, int width, bool places) {
    const int hang = paragraph.hang;
    const bool utf8 = paragraph.utf8;
    const std::size_t count = std::max<std::size_t>(paragraph.lines.size(), 1);
    auto line_text = [&](std::size_t n) -> std::string_view {
        return n < paragraph.lines.size() ? std::string_view(paragraph.lines[n]) : "";
    };
    RowFiller rows(width, hang, utf8,
                   count > 1 ? Prefix(line_text(1), utf8, hang)
                             : std::string(static_cast<std::size_t>(hang), ' '),
                   places);
    std::size_t bytes = 0;
    for (const std::string& line : paragraph.lines) bytes += line.size() + 1;
    rows.Expect(count, bytes);
    const std::string_view first = line_text(0);
    LineReader reader(first, utf8);
    reader.ReadHang(hang,
                    [&](const Unit& unit, int place) { rows.PutPrefixUnit(first, unit, place); });
    if (!reader.AtEnd() || count > 1) rows.PadPrefix();
    Word word;
    for (std::size_t n = 0; n < count; ++n) {
        const std::string_view text = line_text(n);
        if (n > 0) {
            reader = LineReader(text, utf8);
            reader.ReadHang(hang, [](const Unit&, int) {});
        }
        rows.BeginLine(text, static_cast<int>(n));
        while (reader.NextWord(word)) rows.PutWord(word);
    }
    return rows.Finish();
}

}  // namespace tome::viewer
