#include "output/output_range.h"

#include <algorithm>
#include <string>

#include "console/text.h"

namespace tome::output {

namespace {

constexpr std::string_view kRangeQuestion =
    " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";
constexpr int kAnswerBack = 2;  // from behind the answer back onto its letter

std::uint8_t RangeAnswer(viewer::Viewer& v) {
    for (;;) {
        const std::uint8_t key = console::UpperCaseChar(v.keyboard.GetKey());
        if (v.keyboard.KeyIsExtended) continue;
        if (key == 'W' || key == 'S' || key == 'C' || key == console::kKeyEsc) return key;
        if (key == console::kKeyEnter) return 'S';
    }
}

}  // namespace

void AskOnStatusRow(viewer::Viewer& v, std::string_view question) {
    const int row = v.view.StatusRow();
    v.services.display.SetTextAttr(v.colours.MessageAttr);
    v.regions.MoveTo(1, row);
    v.status.PutAtCursor(question);
    v.regions.MoveTo(v.regions.CursorCol() - kAnswerBack, row);
    v.regions.ShowCursor();
}

bool EscWaiting(viewer::Viewer& v) {
    if (!v.services.keys.KeyPressed()) return false;
    const std::uint8_t key = v.keyboard.GetKey();
    return !v.keyboard.KeyIsExtended && key == console::kKeyEsc;
}

void ChooseOutputRange(viewer::Viewer& v) {
    const int row = v.view.StatusRow();
    v.video.PutText(1, row, v.colours.MessageAttr, std::string(platform::kScreenColumns, ' '));
    AskOnStatusRow(v, kRangeQuestion);
    std::uint8_t answer = RangeAnswer(v);
    v.status.PromptExitKey = answer == console::kKeyEsc ? console::kKeyEsc : 0;
    v.regions.HideCursor();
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
        range.RangeLast = static_cast<std::uint16_t>(std::min(top + row - 3, lines));
    }
    v.status.UseNormalAttr();
    v.status.DrawBars();
}

}  // namespace tome::output
