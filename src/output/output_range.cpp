#include "output/output_range.h"

#include <algorithm>
#include <string>

#include "console/text.h"

namespace tome::output {

namespace {

constexpr std::string_view kRangeQuestion =
    " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";

}  // namespace

void ChooseOutputRange(viewer::Viewer& v) {
    std::uint8_t answer = v.status.AskQuestion({.text = kRangeQuestion,
                                                .answers = "WSC\x1b\r",
                                                .attr = v.colours.MessageAttr,
                                                .blankRow = true});
    if (answer == console::kKeyEnter) answer = 'S';
    v.status.PromptExitKey = answer == console::kKeyEsc ? console::kKeyEsc : 0;
    if (answer == 'S' && v.image.sectionStartCount() == 0) answer = 'W';

    viewer::OutputRange& range = v.range;
    const int lines = v.image.lineCount();
    if (answer == 'W') {
        range.RangeFirst = 1;
        range.RangeLast = static_cast<std::uint16_t>(lines);
    } else if (answer == 'S') {
        range.RangeFirst = static_cast<std::uint16_t>(v.page.SectionFirstLine());
        range.RangeLast = static_cast<std::uint16_t>(v.page.SectionLastLine());
    } else if (answer == 'C') {
        const int top = v.view.topLine;
        range.RangeFirst = static_cast<std::uint16_t>(top);
        range.RangeLast = static_cast<std::uint16_t>(std::min(top + v.view.StatusRow() - 3, lines));
    }
}

}  // namespace tome::output
