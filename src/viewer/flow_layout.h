// The layout of a paragraph of flowing text at a width: its lines read as
// one text and filled into rows, words whole, the way the flow table
// describes (viewer/image.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tome::viewer {

// A paragraph's lines as LineText gives them (highlight codes kept; UTF-8
// in a Unicode image, code page 437 bytes otherwise) and its hanging indent.
// A block line's colours go in as attribute marks: byte 0, then 'A' and the
// attribute, or 'N' and any byte for the text's own colours again; like a
// highlight, a mark takes no column and holds on the next row.
struct FlowText {
    std::vector<std::string> lines;
    int hang = 0;
    bool utf8 = false;
};

// The rows of the paragraph, each at most `width` columns (at least one
// column more than the hang is used, whatever `width` says). The first row
// begins with the first line's first `hang` columns, the others with the
// second line's (blanks for a paragraph of one line); behind them the words
// of the lines, the first line's text whole and the others' behind their
// first `hang` columns, are filled in, a word kept whole unless it is wider
// than a row. A highlight open at a row's end is closed there and opened
// again on the next row, so that each row reads on its own.
std::vector<std::string> LayOutFlow(const FlowText& paragraph, int width);

constexpr char kAttrMark = 0, kAttrSet = 'A', kAttrNormal = 'N';
constexpr std::size_t kAttrMarkSize = 3;
// The attribute mark at `at`, if one stands there: its size, or 0.
inline std::size_t AttrMarkAt(std::string_view text, std::size_t at) {
    return text.size() - at >= kAttrMarkSize && text[at] == kAttrMark &&
                   (text[at + 1] == kAttrSet || text[at + 1] == kAttrNormal)
               ? kAttrMarkSize
               : 0;
}

// Where a character of the paragraph stands on its row: the line of the
// paragraph it comes from (from 0), its place in that line's text (from 1,
// as the link table counts), its column on the row (from 0) and the columns
// it takes.
struct FlowChar {
    int line = 0;
    int place = 0;
    int column = 0;
    int width = 0;
};

// The rows; for each of the paragraph's lines the row that holds its first
// word (the row where the text stood, for a line without words); for each
// row the line of its first character (-1 for a row without one); and, where
// `places` asks for them, for each row the characters of the lines on it, in
// order (the blanks between words and the hang of the rows after the first
// stand for none).
struct FlowRows {
    std::vector<std::string> rows;
    std::vector<int> lineRows;
    std::vector<int> rowLines;
    std::vector<std::vector<FlowChar>> places;
};
FlowRows LayOutFlowRows(const FlowText& paragraph, int width, bool places);

}  // namespace tome::viewer
