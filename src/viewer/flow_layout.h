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

}  // namespace tome::viewer
