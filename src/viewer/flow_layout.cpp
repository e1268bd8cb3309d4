#include "viewer/flow_layout.h"

#include <algorithm>

#include "text/unicode.h"
#include "viewer/image.h"

namespace tome::viewer {

namespace {

// One character of the text (a byte, or a cluster of UTF-8) or a highlight
// code, which takes no column.
struct Unit {
    std::string_view bytes;
    int columns = 0;
};

std::vector<Unit> Units(std::string_view text, bool utf8) {
    std::vector<Unit> units;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[at]);
        if (IsHighlightOn(byte) || IsHighlightOff(byte)) {
            units.push_back({text.substr(at, 1), 0});
            ++at;
            continue;
        }
        const std::size_t end = utf8 ? text::NextGraphemeBoundary(text, at) : at + 1;
        const std::string_view unit = text.substr(at, end - at);
        units.push_back({unit, utf8 ? std::max(text::ClusterWidth(unit), 0) : 1});
        at = end;
    }
    return units;
}

bool IsBlank(const Unit& unit) {
    return unit.bytes == " ";
}

// The units that fill the first `columns` columns, and the rest.
std::size_t SplitAtColumns(const std::vector<Unit>& units, int columns) {
    std::size_t i = 0;
    for (int used = 0; i < units.size() && used + units[i].columns <= columns; ++i)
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
        : room_(std::max(width, hang + 1) - hang), prefix_(std::move(prefix)) {
        row_ = std::move(first_prefix);
    }

    void PutPrefixUnit(const Unit& unit) { Track(unit); }

    void PutWord(const std::vector<Unit>& word) {
        int columns = 0;
        for (const Unit& unit : word) columns += unit.columns;
        if (used_ > 0 && used_ + 1 + columns > room_) EndRow();
        if (used_ > 0) {
            row_ += ' ';
            ++used_;
        }
        for (const Unit& unit : word) {
            // Only a word wider than a whole row gets here with no room.
            if (used_ + unit.columns > room_ && used_ > 0) EndRow();
            row_ += unit.bytes;
            used_ += unit.columns;
            Track(unit);
        }
    }

    std::vector<std::string> Finish() {
        EndRow();
        return std::move(rows_);
    }

  private:
    void Track(const Unit& unit) {
        const auto byte = static_cast<std::uint8_t>(unit.bytes[0]);
        if (unit.columns == 0 && IsHighlightOn(byte)) open_ = unit.bytes[0];
        if (unit.columns == 0 && IsHighlightOff(byte)) open_ = 0;
    }
    void EndRow() {
        if (open_ != 0) row_ += OffCode(open_);
        rows_.push_back(std::move(row_));
        row_ = prefix_;
        if (open_ != 0) row_ += open_;
        used_ = 0;
    }

    int room_;
    std::string prefix_;
    std::string row_;
    int used_ = 0;
    char open_ = 0;
    std::vector<std::string> rows_;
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
    const int hang = paragraph.hang;
    std::vector<std::vector<Unit>> lines;
    for (const std::string& line : paragraph.lines) lines.push_back(Units(line, paragraph.utf8));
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
