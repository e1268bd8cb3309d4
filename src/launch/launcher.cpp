#include "launch/launcher.h"

#include "console/keyboard.h"
#include "text/cp437.h"

namespace tome::launch {

namespace {

constexpr std::string_view kPickPrompt =
    " Select program to execute with arrow keys, Press Enter or X to execute, or Esc ";
constexpr std::string_view kNarrowPickPrompt = " Arrows pick, Enter or X runs it, Esc ";
constexpr std::string_view kPressAnyKey = "Press any key.";
constexpr std::string_view kReturnPrompt = "Press any key to return to text viewer";
constexpr int kMessageRow = 10;
constexpr int kYellow = 14, kBlack = 0, kLightGrey = 7, kRed = 4, kCyan = 3;

}  // namespace

int Launcher::ScreenRowOf(viewer::LineNumber line) const {
    return context_.page.ScreenRowOf(line);
}

void Launcher::PickProgramLink() {
    const viewer::LineNumber first = context_.view.topLine, last = context_.page.BottomLine();
    int count = 0;
    viewer::LineNumber only = 0;
    for (viewer::LineNumber n = first; n <= last; ++n) {
        if (IsLinkLine(context_.decoder, n)) {
            ++count;
            only = n;
        }
    }
    const viewer::LineNumber chosen = count > 1 ? ChooseLink(count) : only;
    if (chosen > 0) RunProgramLink(context_.decoder.LineText(chosen, true));
    context_.page.DrawPage();
    context_.status.DrawBars();
}

// The pick list on the status row; the line chosen, or 0 after Esc.
viewer::LineNumber Launcher::ChooseLink(int) {
    PaintPrompt();
    viewer::LineNumber line = context_.view.topLine - 1;
    MoveHighlight(line, true);
    // After a change of size the page is back at the new size; the bar goes
    // on the first link when its own is no longer shown, and the list closes
    // when none is.
    const console::Keyboard::Layer list(context_.keyboard, [&] {
        if (line > context_.page.BottomLine()) line = FirstLinkShown();
        if (line == 0) return false;
        PaintPrompt();
        PaintBar(line);
        return true;
    });
    for (;;) {
        const std::uint8_t key = text::UpperCaseKey(context_.keyboard.GetKey());
        if (context_.keyboard.KeyIsExtended) {
            if (key == console::scan::kUp || key == console::scan::kLeft) {
                MoveHighlight(line, false);
            } else if (key == console::scan::kDown || key == console::scan::kRight) {
                MoveHighlight(line, true);
            }
            continue;
        }
        if (key == console::kKeyEsc) return 0;
        if (key == console::kKeyEnter || key == 'X') return line;
    }
}

void Launcher::PaintPrompt() {
    const bool colour = context_.video.IsColourScreen();
    const std::uint8_t prompt_attr = colour ? console::Video::MakeAttr(kYellow, kRed)
                                            : console::Video::MakeAttr(kBlack, kLightGrey);
    const bool narrow = kPickPrompt.size() > static_cast<std::size_t>(context_.display.Columns());
    context_.video.PutText(1, context_.view.StatusRow(), prompt_attr,
                           narrow ? kNarrowPickPrompt : kPickPrompt);
}

// The first link line on the page, or 0.
viewer::LineNumber Launcher::FirstLinkShown() {
    for (viewer::LineNumber n = context_.view.topLine; n <= context_.page.BottomLine(); ++n)
        if (IsLinkLine(context_.decoder, n)) return n;
    return 0;
}

void Launcher::MoveHighlight(viewer::LineNumber& line, bool forward) {
    const viewer::LineNumber first = context_.view.topLine, last = context_.page.BottomLine();
    if (const int row = line >= first ? ScreenRowOf(line) : 0; row != 0)
        context_.page.DrawScreenRow(row);
    do {
        if (forward)
            line = line >= last ? first : line + 1;
        else
            line = line <= first ? last : line - 1;
    } while (!IsLinkLine(context_.decoder, line));
    PaintBar(line);
}

// The bar covers the whole row, blank part included; the characters stay,
// wide ones and those of any script among them.
void Launcher::PaintBar(viewer::LineNumber line) {
    const bool colour = context_.video.IsColourScreen();
    const std::uint8_t attr = colour ? console::Video::MakeAttr(kBlack, kCyan)
                                     : console::Video::MakeAttr(kBlack, kLightGrey);
    if (const int row = ScreenRowOf(line); row != 0)
        context_.video.PutAttrRun(1, row, attr, context_.display.Columns());
}

void Launcher::RunProgramLink(const std::string& text) {
    ProgramLinkCommand link;
    if (!ParseProgramLink(text, link)) return;
    context_.leaveScreen();
    // The console lent to the program takes code page 437.
    const std::string shown_name =
        context_.decoder.image().IsUnicode() ? text::PlaceTextInCp437(link.program) : link.program;
    context_.display.WriteText("Executing " + shown_name + "\r\n");
    const LaunchResult result = exec_.RunProgram(link.program, link.parameters, link.no_swap);
    if (result != kLaunchRan) {
        start_.ResumeScreen();
        context_.enterScreen();
        ShowFailure(result, link.program);
        return;
    }
    context_.regions.HideCursor();
    if (!link.no_pause) WaitAtReturnPrompt();
    start_.ResumeScreen();
    context_.enterScreen();
}

// On the bottom row, over the child's output. After a change of screen size
// the page is not drawn there: the prompt moves to the new bottom row and
// goes on waiting.
void Launcher::WaitAtReturnPrompt() {
    auto& display = context_.display;
    int bottom = 0;
    auto show = [&] {
        bottom = display.Window().y2;
        context_.status.PutCentred(1, context_.display.Columns(), bottom,
                                   console::Video::MakeAttr(kYellow, kBlack), kReturnPrompt);
    };
    show();
    const console::Keyboard::Layer prompt(
        context_.keyboard,
        [&] {
            if (bottom <= display.Rows())
                context_.video.FillBlock(1, bottom, context_.display.Columns(), bottom, kLightGrey,
                                         kBlack, ' ');
            show();
            return true;
        },
        console::Keyboard::Layer::kWhole);
    context_.keyboard.GetKey();
}

// The message stands until a key, painted again at a new screen size.
void Launcher::ShowFailure(LaunchResult result, const std::string& program) {
    PaintFailure(result, program);
    const console::Keyboard::Layer failure(context_.keyboard, [&] {
        PaintFailure(result, program);
        return true;
    });
    context_.keyboard.GetKey();
}

void Launcher::PaintFailure(LaunchResult result, const std::string& program) {
    context_.video.FillBlock(1, 1, context_.display.Columns(), context_.view.screenRows, kLightGrey,
                             kBlack, ' ');
    auto centred = [&](int row, const std::string& text) {
        context_.video.WriteCentred(1, context_.display.Columns(), row, kYellow, kBlack, text);
    };
    if (result == kLaunchNotFound) {
        centred(kMessageRow, program + " not found.  " + std::string(kPressAnyKey));
    } else if (result == kLaunchNoMemory) {
        centred(kMessageRow, "Not enough memory to run program.");
        centred(kMessageRow + 1, "Consider increasing the availability of");
        centred(kMessageRow + 2, "either EMS memory or disk space on current drive.");
        centred(kMessageRow + 3, std::string(kPressAnyKey));
    } else {
        centred(kMessageRow, "Cannot execute " + program + "   " + std::string(kPressAnyKey));
    }
}

}  // namespace tome::launch
