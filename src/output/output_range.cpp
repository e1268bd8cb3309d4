#include "output/output_range.h"

#include <algorithm>
#include <string>

#include "console/text.h"

namespace tome::output {

namespace {

constexpr std::string_view kRangeQuestion =
    " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";
constexpr int kAnswerBack = 2;  // from behind the answer back onto its letter

constexpr std::string_view kRangeAnswers = "WSC\x1b\r";

}  // namespace

void AskOnStatusRow(viewer::Viewer& v, std::string_view question) {
    const int row = v.view.StatusRow();
    v.services.display.SetTextAttr(v.colours.MessageAttr);
    v.regions.MoveTo(1, row);
    v.status.PutAtCursor(question);
    v.regions.MoveTo(v.regions.CursorCol() - kAnswerBack, row);
    v.regions.ShowCursor();
}

std::uint8_t AnswerKey(viewer::Viewer& v, std::string_view answers,
                       const std::function<void()>& ask) {
    ask();
    for (;;) {
        const std::uint8_t key = v.keyboard.GetKey();
        if (v.keyboard.KeyIsExtended) {
            if (key == console::scan::kResize) ask();
            continue;
        }
        const std::uint8_t upper = console::UpperCaseChar(key);
        if (answers.find(static_cast<char>(upper)) != std::string_view::npos) return upper;
    }
}

bool EscWaiting(viewer::Viewer& v) {
    if (!v.services.keys.KeyPressed()) return false;
    const std::uint8_t key = v.keyboard.GetKey();
    return !v.keyboard.KeyIsExtended && key == console::kKeyEsc;
}

void ChooseOutputRange(viewer::Viewer& v) {
    std::uint8_t answer = AnswerKey(v, kRangeAnswers, [&v] {
        v.video.PutText(1, v.view.StatusRow(), v.colours.MessageAttr,
                        console::FillText(' ', platform::kScreenColumns));
        AskOnStatusRow(v, kRangeQuestion);
    });
    if (answer == console::kKeyEnter) answer = 'S';
    v.status.PromptExitKey = answer == console::kKeyEsc ? console::kKeyEsc : 0;
    v.regions.HideCursor();
    if (answer == 'S' && v.image.sectionStartCount() == 0) answer = 'W';

    viewer::OutputRange& range = v.range;
    const viewer::LineNumber lines = v.image.lineCount();
    if (answer == 'W') {
        range.RangeFirst = 1;
        range.RangeLast = lines;
    } else if (answer == 'S') {
        range.RangeFirst = v.page.SectionFirstLine();
        range.RangeLast = v.page.SectionLastLine();
    } else if (answer == 'C') {
        const viewer::LineNumber top = v.view.topLine;
        range.RangeFirst = top;
        range.RangeLast = std::min<viewer::LineNumber>(top + v.view.StatusRow() - 3, lines);
    }
    v.status.UseNormalAttr();
    v.status.DrawBars();
}

}  // namespace tome::output
