/*
 * Asks which lines to output and turns the answer into a line range: the whole manuscript, the
 * section in view, or the lines on the screen. The context's rangeChosen listener, when one is
 * set, is told of the range before it is returned.
 */
#include "output/output_range.h"

#include <algorithm>
#include <string>

#include "console/text.h"

namespace tome::output {

namespace {

constexpr std::string_view kRangeQuestion =
    " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";
constexpr std::string_view kLaidOutRangeQuestion =
    " <W>hole, <S>ection or s<C>reen, laid out as on screen ? (or Esc) S ";
constexpr std::string_view kNarrowRangeQuestion = " <W>hole, <S>ection or s<C>reen ? S ";

}  // namespace

std::optional<viewer::LineRange> ChooseOutputRange(const OutputContext& v, bool as_laid_out) {
    std::uint8_t answer =
        v.status.AskQuestion({.text = as_laid_out ? kLaidOutRangeQuestion : kRangeQuestion,
                              .narrowText = kNarrowRangeQuestion,
                              .answers = "WSC\x1b\r",
                              .attr = v.colours.MessageAttr,
                              .blankRow = true});
    if (answer == console::kKeyEsc) return std::nullopt;
    // Enter takes the default that both questions show at their end, S.
    if (answer == console::kKeyEnter) answer = 'S';
    // With no section starts there is no section to give, so S falls back to the whole manuscript.
    if (answer == 'S' && v.image.sectionStartCount() == 0) answer = 'W';

    viewer::LineRange range;
    const viewer::LineNumber lines = v.image.lineCount();
    if (answer == 'W') {
        range = {1, lines};
    } else if (answer == 'S') {
        range = {v.page.SectionFirstLine(), v.page.SectionLastLine()};
    } else {
        // The bottom line can lie past the manuscript's end, so it is capped: with 40 lines and a
        // bottom line of 45 the range ends at 40.
        range = {v.view.topLine, std::min(v.page.BottomLine(), lines)};
    }
    if (v.rangeChosen) v.rangeChosen(range);
    return range;
}

}  // namespace tome::output
