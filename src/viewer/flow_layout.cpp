#include "viewer/flow_layout.h"

#include <algorithm>

#include "text/unicode.h"
#include "viewer/image.h"

namespace tome::viewer {

namespace {

// One character of the text (a byte, or a cluster of UTF-8) or a highlight
// code, which takes no column.
// A character also knows where it came from: its line of the paragraph and
// its place in that line's text (from 1, highlight codes not counted).
struct Unit {
    std::string_view bytes;
    int columns = 0;
    FlowChar origin;
};

std::vector<Unit> Units(std::string_view text, bool utf8, int line) {
    std::vector<Unit> units;
    int place = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[at]);
        if (const std::size_t mark = AttrMarkAt(text, at); mark > 0) {
            units.push_back({text.substr(at, mark), 0, {}});
            at += mark;
            continue;
        }
        if (IsHighlightOn(byte) || IsHighlightOff(byte)) {
            units.push_back({text.substr(at, 1), 0, {}});
            ++at;
            continue;
        }
        if (utf8 && byte == unicode::kPageBreakText) {
            // In the text, but no column on screen.
            units.push_back({text.substr(at, 1), 0, {line, ++place, 0, 0}});
            ++at;
            continue;
        }
        const std::size_t end = utf8 ? text::NextGraphemeBoundary(text, at) : at + 1;
        const std::string_view unit = text.substr(at, end - at);
        units.push_back(
            {unit, utf8 ? std::max(text::ClusterWidth(unit), 0) : 1, {line, ++place, 0, 0}});
        at = end;
    }
    return units;
}

bool IsBlank(const Unit& unit) {
    return unit.bytes == " ";
}

// The units that fill the first `columns` columns, and the rest; a code
// behind them goes with the rest.
std::size_t SplitAtColumns(const std::vector<Unit>& units, int columns) {
    std::size_t i = 0;
    for (int used = 0; i < units.size() && used < columns && used + units[i].columns <= columns;
         ++i)
        used += units[i].columns;
    return i;
}

constexpr char OffCode(char on) {
    return on == 3 ? 4 : on == 6 ? 5 : 17;
}

// Fills rows word by word, keeping track of the highlight.
class RowFiller {
  public:
    RowFiller(int width, std::string first_prefix, std::string prefix, int hang)
        : room_(std::max(width, hang + 1) - hang), hang_(hang), prefix_(std::move(prefix)) {
        row_ = std::move(first_prefix);
    }

    void PutPrefixUnit(const Unit& unit) {
        Track(unit);
        Place(unit, prefix_columns_);
        prefix_columns_ += unit.columns;
    }

    // The words put from here on come from the next of the paragraph's lines.
    void BeginLine() {
        line_rows_.push_back(static_cast<int>(rows_.size()));
        line_begun_ = true;
    }

    void PutWord(const std::vector<Unit>& word) {
        int columns = 0;
        for (const Unit& unit : word) columns += unit.columns;
        // Codes alone between blanks change the colours, and take no room.
        if (columns == 0) {
            for (const Unit& unit : word) {
                row_ += unit.bytes;
                Track(unit);
            }
            return;
        }
        if (used_ > 0 && used_ + 1 + columns > room_) EndRow();
        // A line starts on the row that holds its first word.
        if (line_begun_) line_rows_.back() = static_cast<int>(rows_.size());
        line_begun_ = false;
        if (used_ > 0) {
            row_ += ' ';
            ++used_;
        }
        for (const Unit& unit : word) {
            // Only a word wider than a whole row gets here with no room.
            if (used_ + unit.columns > room_ && used_ > 0) EndRow();
            row_ += unit.bytes;
            Place(unit, hang_ + used_);
            used_ += unit.columns;
            Track(unit);
        }
    }

    FlowRows Finish() {
        EndRow();
        return {std::move(rows_), std::move(line_rows_), std::move(places_)};
    }

  private:
    void Place(const Unit& unit, int column) {
        if (unit.columns == 0) return;
        FlowChar placed = unit.origin;
        placed.column = column;
        placed.width = unit.columns;
        row_places_.push_back(placed);
    }
    void Track(const Unit& unit) {
        if (AttrMarkAt(unit.bytes, 0) > 0) {
            attr_ = unit.bytes[1] == kAttrSet ? std::string(unit.bytes) : std::string();
            return;
        }
        const auto byte = static_cast<std::uint8_t>(unit.bytes[0]);
        if (unit.columns == 0 && IsHighlightOn(byte)) open_ = unit.bytes[0];
        if (unit.columns == 0 && IsHighlightOff(byte)) open_ = 0;
    }
    void EndRow() {
        if (open_ != 0) row_ += OffCode(open_);
        rows_.push_back(std::move(row_));
        places_.push_back(std::move(row_places_));
        row_places_.clear();
        row_ = prefix_ + attr_;
        if (open_ != 0) row_ += open_;
        used_ = 0;
    }

    int room_;
    int hang_;
    int prefix_columns_ = 0;
    std::string prefix_;
    std::string row_;
    int used_ = 0;
    char open_ = 0;
    std::string attr_;  // the attribute mark in force, if any
    bool line_begun_ = false;
    std::vector<std::string> rows_;
    std::vector<int> line_rows_;
    std::vector<FlowChar> row_places_;
    std::vector<std::vector<FlowChar>> places_;
};

// The first `hang` columns of a line, filled out with blanks, without its
// highlight codes.
std::string Prefix(const std::vector<Unit>& units, std::size_t end, int hang) {
    std::string prefix;
    int columns = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (units[i].columns == 0) continue;
        prefix += units[i].bytes;
        columns += units[i].columns;
    }
    return prefix + std::string(static_cast<std::size_t>(std::max(hang - columns, 0)), ' ');
}

}  // namespace

std::vector<std::string> LayOutFlow(const FlowText& paragraph, int width) {
    return LayOutFlowRows(paragraph, width).rows;
}

FlowRows LayOutFlowRows(const FlowText& paragraph, int width) {
    const int hang = paragraph.hang;
    std::vector<std::vector<Unit>> lines;
    for (const std::string& line : paragraph.lines)
        lines.push_back(Units(line, paragraph.utf8, static_cast<int>(lines.size())));
    if (lines.empty()) lines.emplace_back();

    const std::size_t first_end = SplitAtColumns(lines[0], hang);
    std::string first_prefix;
    for (std::size_t i = 0; i < first_end; ++i) first_prefix += lines[0][i].bytes;
    const std::string prefix = lines.size() > 1
                                   ? Prefix(lines[1], SplitAtColumns(lines[1], hang), hang)
                                   : std::string(static_cast<std::size_t>(hang), ' ');
    int first_columns = 0;
    for (std::size_t i = 0; i < first_end; ++i) first_columns += lines[0][i].columns;
    if (first_end < lines[0].size() || lines.size() > 1)
        first_prefix.append(static_cast<std::size_t>(std::max(hang - first_columns, 0)), ' ');

    RowFiller rows(width, first_prefix, prefix, hang);
    for (std::size_t i = 0; i < first_end; ++i) rows.PutPrefixUnit(lines[0][i]);
    std::vector<Unit> word;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        rows.BeginLine();
        const std::size_t from = n == 0 ? first_end : SplitAtColumns(lines[n], hang);
        for (std::size_t i = from; i < lines[n].size(); ++i) {
            if (!IsBlank(lines[n][i])) {
                word.push_back(lines[n][i]);
                continue;
            }
            if (!word.empty()) rows.PutWord(word);
            word.clear();
        }
        if (!word.empty()) rows.PutWord(word);
        word.clear();
    }
    return rows.Finish();
}

}  // namespace tome::viewer
