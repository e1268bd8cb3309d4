#include "writer/coding/block_coder.h"

#include "viewer/image.h"

namespace tome::writer {

namespace {

// A run byte goes in as an escape (0, 0, digit) when it is 13, which would
// end the line, or a 0 whose next byte starts with 0, which would be read as
// an escape; every other byte goes in as it is.
void AppendRunBytes(std::string& coded, const std::vector<std::uint8_t>& values) {
    for (std::size_t j = 0; j < values.size(); ++j) {
        const std::uint8_t v = values[j];
        const bool next_starts_with_zero =
            j + 1 < values.size() && (values[j + 1] == 0 || values[j + 1] == viewer::kLineEnd);
        if (v == viewer::kLineEnd) {
            coded.append({'\0', '\0', '3'});
        } else if (v == 0 && next_starts_with_zero) {
            coded.append({'\0', '\0', '0'});
        } else {
            coded += static_cast<char>(v);
        }
    }
}

}  // namespace

void AppendCells(std::vector<viewer::BlockRun>& runs, std::uint8_t attr, std::uint8_t ch,
                 int count) {
    while (count > 0) {
        if (runs.empty() || runs.back().attr != attr || runs.back().ch != ch ||
            runs.back().count == 255)
            runs.push_back({attr, ch, 0});
        const int room = 255 - runs.back().count;
        const int take = count < room ? count : room;
        runs.back().count = static_cast<std::uint8_t>(runs.back().count + take);
        count -= take;
    }
}

std::string CodeBlockLine(const std::vector<viewer::BlockRun>& runs, bool with_attrs) {
    std::vector<std::uint8_t> values;
    values.reserve(runs.size() * 3);
    for (const viewer::BlockRun& run : runs) {
        if (with_attrs) values.push_back(run.attr);
        values.push_back(run.ch);
        values.push_back(run.count);
    }
    std::string coded(
        1, static_cast<char>(with_attrs ? viewer::kBlockWithAttrs : viewer::kBlockPlain));
    AppendRunBytes(coded, values);
    return coded;
}

}  // namespace tome::writer
