#include "viewer/viewer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/intensity.h"
#include "console/text.h"
#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"
#include "viewer/panel_layout.h"

namespace tome::viewer {

namespace {

constexpr std::uint8_t kLastTextMode = 7;

// The quit question, with the cursor on its default answer.
constexpr std::string_view kQuitQuestion = "  Quit? (Y/N) Y  ";
constexpr int kQuitAnswerBack = 3;

// The info panel and its lines.
constexpr int kInfoTextLeft = 10, kInfoTextRight = 70, kInfoFirstRow = 8;

// The panel of keys, in a box as wide as the info panel's, a line a row
// from its top; the box is as tall as its lines.
constexpr int kKeysFirstRow = 7;
constexpr std::string_view kLinkKeyLine = "X                                 run a program link";
constexpr std::string_view kSectionLinkKeyLine =
    "L / Backspace                     follow a link / go back";
constexpr std::string_view kKeysPanel[] = {
    "Down, J, Space / Up, K            a line on / back",
    "PgDn, Ctrl+F / PgUp, B, Ctrl+B    a screen on / back",
    "D, Ctrl+D / U, Ctrl+U             half a screen on / back",
    "Home, <, g / End, >, G            the start / the end",
    "Right, Tab / Left                 sideways",
    "F / R                             find a text / find it again",
    "/ or ?                            find on / back from here",
    "n or N                            again, same / other way",
    "M, F10, Esc                       the section menu",
    "T / P                             send to a file / print",
    kLinkKeyLine,
    kSectionLinkKeyLine,
    "I                                 about this manual",
    "Alt+C                             the next colours",
    "Ctrl+L                            paint the screen anew",
    "Q                                 quit",
};

// Control keys of the text view, as a pager's users know them.
constexpr std::uint8_t kKeyCtrlB = 2, kKeyCtrlD = 4, kKeyCtrlF = 6, kKeyCtrlL = 12, kKeyCtrlU = 21;

}  // namespace

Viewer::Viewer(platform::Services services_, console::Video& video_, console::Regions& regions_,
               console::Keyboard& keyboard_, ManuscriptImage& image_)
    : services(services_),
      video(video_),
      regions(regions_),
      keyboard(keyboard_),
      image(image_),
      decoder(image_),
      flow(image_, decoder),
      colours(video_, image_),
      drawer(video_, decoder, colours, &view),
      page(services_.display, image_, colours, drawer, view, &flow),
      status(services_.display, video_, regions_, keyboard_, image_, colours, view),
      links(image_, video_, keyboard_, drawer, page, status, view),
      page_layer_(keyboard_, [this] {
          Redraw();
          return true;
      }) {
    if (flow.Flowing()) drawer.MarkCutBlocks();
}

void Viewer::ViewerMain() {
    StartViewer();
    CommandLoop();
    LeaveScreen();
}

void Viewer::StartViewer() {
    saved_attr_ = services.display.TextAttr();
    EnterScreen();
    // The first screen is drawn at the size there is now: a change of size
    // before it (a manual that takes the terminal's width) needs no second.
    services.display.AcknowledgeResize();
    colours.ChooseStartColours(services.command_line, services.exit);

    view.hOffset = 0;
    status.UseNormalAttr();
    if (video.IsColourScreen())
        colours.SetMessageAttr();
    else
        colours.MessageAttr = console::Video::MakeAttr(15, 0);
    video.FillBlock(1, 1, services.display.Columns(), view.screenRows, 7, 0, ' ');
    regions.HideCursor();

    view.SetTop(1);
    services.display.SetTitle(WindowTitle(image));
    decoder.MakeMarginText();
    NormaliseTitles();

    // Without a section menu wired in, the first page is shown at once.
    if (hooks.OpenStartPlace && hooks.OpenStartPlace()) {
        // A deep link opens the page without the menu.
    } else if (image.sectionCount() >= 2 && hooks.RunSectionMenu) {
        hooks.RunSectionMenu();
    } else {
        page.DrawPage();
        status.DrawBars();
    }
}

void Viewer::EnterScreen() {
    if (video.BiosVideoMode() > kLastTextMode) services.display.TextMode3();
    // The console's window is 1-based here: its bottom row is the row count.
    const int rows =
        std::clamp(services.display.Window().y2, kMinScreenRows, platform::kMaxScreenRows);
    view.screenRows = static_cast<std::uint8_t>(rows);
    if (!video.IsColourScreen())
        adapter_class_ = console::kAdapterMono;
    else
        adapter_class_ = video.IsEgaOrBetter() ? console::kAdapterEgaVga : console::kAdapterCga;
    console::SetBrightBackground(video, adapter_class_);
    regions.HideCursor();
}

void Viewer::LeaveScreen() {
    console::SetBlinking(video, adapter_class_);
    regions.ShowCursor();
    services.display.SetTextAttr(saved_attr_);
    services.display.ClrScr();
}

// The window title takes code page 437: a Unicode manual's title is placed
// in it character by character.
std::string WindowTitle(const ManuscriptImage& image) {
    const std::string title = console::TrimRight(image.docTitle());
    return image.IsUnicode() ? text::PlaceTextInCp437(title) : title;
}

std::uint8_t NormaliseTitles(ManuscriptImage& image) {
    // More sections than the standard image holds are shown a page at a time,
    // their titles trimmed and padded as they are drawn, so that start-up
    // does not grow with their number.
    if (image.sectionCount() > kMaxSectionTitles) return kSectionTitleLength;
    // A Unicode manual's titles are UTF-8, measured in the columns they take.
    auto columns = [&image](std::string_view title) {
        return image.IsUnicode() ? text::TextColumns(title) : static_cast<int>(title.size());
    };
    const int count = static_cast<int>(image.sectionCount());
    int width = 0;
    for (int i = 1; i <= count; ++i) {
        const std::string title = console::TrimRight(image.sectionTitles(i));
        image.setSectionTitle(i, title);
        width = std::max(width, columns(title));
    }
    for (int i = 1; i <= count; ++i) {
        std::string title = image.sectionTitles(i);
        title.append(static_cast<std::size_t>(width - columns(title)), ' ');
        image.setSectionTitle(i, title);
    }
    return static_cast<std::uint8_t>(width);
}

void Viewer::NormaliseTitles() {
    titleWidth = viewer::NormaliseTitles(image);
}

void Viewer::CommandLoop() {
    for (;;) {
        const std::uint8_t typed = keyboard.GetKey();
        last_key_ = text::UpperCaseKey(typed);
        status.DropStandingMessage();
        bool extended = keyboard.KeyIsExtended;
        if (extended && last_key_ == console::scan::kF10) {
            // F10 opens the menu like M and leaves a pending repeat alone.
            extended = false;
            keyboard.KeyIsExtended = false;
            last_key_ = 'M';
        } else if (repeat_on_enter_) {
            repeat_on_enter_ = !extended && last_key_ == console::kKeyEnter;
            if (repeat_on_enter_) last_key_ = 'R';
        }

        if (extended)
            DispatchExtended(last_key_);
        else
            DispatchPlain(last_key_, typed);
        status.UpdateIndicators();
        if (!extended && last_key_ == 'Q') return;
    }
}

void Viewer::DispatchExtended(std::uint8_t key) {
    namespace scan = console::scan;
    switch (key) {
        case scan::kUp:
            page.LineUp();
            break;
        case scan::kDown:
            page.LineDown();
            break;
        case scan::kPgUp:
            page.PageUp();
            break;
        case scan::kPgDn:
            page.PageDown();
            break;
        case scan::kHome:
        case scan::kCtrlPgUp:
            page.GoToStart();
            break;
        case scan::kEnd:
        case scan::kShiftF3:  // also Ctrl+PgDn, upper-cased
            page.GoToEnd();
            break;
        case scan::kLeft:
            page.ShiftLeft();
            break;
        case scan::kRight:
            page.ShiftRight();
            break;
        case scan::kShiftF1:  // also Ctrl+Right, upper-cased
            page.ShiftRightTab();
            break;
        case scan::kShiftTab:
        case scan::kDel:  // also Ctrl+Left, upper-cased
            page.ShiftLeftTab();
            break;
        case scan::kAltC:
            if (video.IsColourScreen()) NextColourScheme();
            break;
        default:
            break;
    }
}

void Viewer::DispatchPlain(std::uint8_t key, std::uint8_t typed) {
    const std::uint8_t permission = image.outputPermission();
    const bool sections = image.sectionCount() > 1;
    switch (key) {
        case ' ':
        case 'J':
            page.LineDown();
            break;
        case 'K':
            page.LineUp();
            break;
        case 'B':
        case kKeyCtrlB:
            page.PageUp();
            break;
        case kKeyCtrlF:
            page.PageDown();
            break;
        case 'D':
        case kKeyCtrlD:
            page.HalfPageDown();
            break;
        case 'U':
        case kKeyCtrlU:
            page.HalfPageUp();
            break;
        case '<':
            page.GoToStart();
            break;
        case '>':
            page.GoToEnd();
            break;
        case 'G':
            // g and G are told apart, as a pager's users expect.
            if (typed == 'g')
                page.GoToStart();
            else
                page.GoToEnd();
            break;
        case kKeyCtrlL:
            services.display.RepaintAll();
            break;
        case 'H':
            ShowKeysPanel();
            break;
        case console::kKeyTab:
            page.ShiftRightTab();
            break;
        case 'I':
            ShowInfoPanel();
            break;
        case 'F':
            repeat_on_enter_ = hooks.SearchCommand && hooks.SearchCommand();
            break;
        case 'R':
            Run(hooks.RepeatSearch);
            break;
        case '/':
        case '?':
            if (hooks.FindCommand) hooks.FindCommand(key == '?');
            break;
        case 'N':
            // n goes the way of the last / or ?, N the other way.
            if (hooks.FindAgain) hooks.FindAgain(typed == 'N');
            break;
        case 'T':
            if (permission == kPermitFile || permission == kPermitBoth) Run(hooks.SendToFile);
            break;
        case 'P':
            if (permission == kPermitPrint || permission == kPermitBoth) Run(hooks.PrintCommand);
            break;
        case 'M':
            if (sections) Run(hooks.RunSectionMenu);
            break;
        case 'L':
            links.PickSectionLink();
            break;
        case console::kKeyBackspace:
            links.GoBack();
            break;
        case 'X':
            Run(hooks.PickProgramLink);
            break;
        case console::kKeyEsc:
            if (sections)
                Run(hooks.RunSectionMenu);
            else
                QuitQuestion();
            break;
        default:
            break;
    }
}

// The manuscript's scheme number advances, in memory only.
void Viewer::NextColourScheme() {
    const std::uint8_t scheme = image.colourScheme();
    image.setColourScheme(scheme >= kMaxColourScheme ? 0 : scheme + 1);
    colours.ApplyColourScheme(image.colourScheme());
    colours.SetMessageAttr();
    page.DrawPage();
    status.DrawBars();
}

void Viewer::QuitQuestion() {
    // Keys count by their code alone, extended or not.
    const std::uint8_t key = status.AskQuestion({.text = kQuitQuestion,
                                                 .answers = "YN\r\x1b",
                                                 .attr = console::Video::MakeAttr(7, 0),
                                                 .answerBack = kQuitAnswerBack,
                                                 .extendedKeysAnswer = true});
    if (key == 'Y' || key == console::kKeyEnter) Quit();
}

void Viewer::Quit() {
    LeaveScreen();
    services.exit.Halt(0);
}

// After a change of screen size the panel is opened again over the screen
// drawn anew, so that closing it puts back what is there now.
void Viewer::ShowPanel(const PanelText& panel) {
    const bool colour = video.IsColourScreen();
    const int fore = colour ? kPanelFore : kMonoPanelFore;
    const int back = colour ? kPanelBack : kMonoPanelBack;
    int page = 0;
    bool more = OpenPanel(panel, page, fore, back);
    {
        const console::Keyboard::Layer layer(keyboard, [&] {
            regions.DropWindow();
            more = OpenPanel(panel, page, fore, back);
            return true;
        });
        for (;;) {
            keyboard.GetKey();
            if (!more) break;
            regions.CloseWindow();
            more = OpenPanel(panel, ++page, fore, back);
        }
    }
    regions.CloseWindow();
    status.UseNormalAttr();
}

// Opens the panel at the screen's width, its page `page` on a narrower
// screen; true where more pages follow.
bool Viewer::OpenPanel(const PanelText& panel, int page, int fore, int back) {
    const int width = services.display.Columns();
    const PanelSpan span = PanelSpanFor(width);
    if (width >= platform::kScreenColumns) {
        regions.OpenWindow(span.left, kPanelTop, span.right, panel.bottom, fore, back,
                           console::kFrameSingle);
        services.display.SetTextAttr(console::Video::MakeAttr(fore, back));
        panel.write(fore, back, span.left - kPanelLeft);
        return false;
    }
    // Below the title bar, a blank row inside the frame above the text, the
    // status row left free.
    constexpr int kTop = 2, kFirstRow = kTop + 2;
    int pages = 1;
    const std::vector<std::string> rows = PanelPage(panel.rows(span.textRight - span.textLeft + 1),
                                                    view.StatusRow() - 2 - kFirstRow, page, pages);
    const int bottom = kFirstRow + static_cast<int>(rows.size());
    regions.OpenWindow(span.left, kTop, span.right, bottom, fore, back, console::kFrameSingle);
    services.display.SetTextAttr(console::Video::MakeAttr(fore, back));
    const std::uint8_t attr = console::Video::MakeAttr(fore, back);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = kFirstRow + static_cast<int>(i);
        if (!panel.centred && rows[i] != kMorePanelRows)
            video.WriteText(span.textLeft, row, fore, back, rows[i]);
        else if (image.IsUnicode())
            PutCentredUtf8(video, span.textLeft, span.textRight, row, attr, rows[i]);
        else
            video.WriteCentred(span.textLeft, span.textRight, row, fore, back, rows[i]);
    }
    return page + 1 < pages;
}

void WriteInfoLines(console::Video& video, const ManuscriptImage& image, int fore, int back,
                    int shift) {
    const int left = kInfoTextLeft + shift, right = kInfoTextRight + shift;
    for (int i = 1; i <= image.infoCount(); ++i) {
        const int row = kInfoFirstRow - 1 + i;
        if (image.IsUnicode())
            PutCentredUtf8(video, left, right, row, console::Video::MakeAttr(fore, back),
                           image.infoLines(i));
        else
            video.WriteCentred(left, right, row, fore, back, image.infoLines(i));
    }
}

std::vector<std::string_view> KeysPanelLines(bool has_links, bool has_section_links) {
    std::vector<std::string_view> lines;
    for (std::string_view line : kKeysPanel)
        if ((line != kLinkKeyLine || has_links) &&
            (line != kSectionLinkKeyLine || has_section_links))
            lines.push_back(line);
    return lines;
}

int KeysPanelBottom(const std::vector<std::string_view>& lines) {
    return kKeysFirstRow + static_cast<int>(lines.size());
}

void WriteKeysLines(console::Video& video, const std::vector<std::string_view>& lines, int fore,
                    int back, int shift) {
    int row = kKeysFirstRow;
    for (std::string_view line : lines)
        video.WriteText(kInfoTextLeft + shift, row++, fore, back, line);
}

void Viewer::ShowInfoPanel() {
    ShowPanel({.bottom = kPanelBottom,
               .write = [this](int fore, int back,
                               int shift) { WriteInfoLines(video, image, fore, back, shift); },
               .rows =
                   [this](int width) {
                       std::vector<std::string> lines;
                       for (int i = 1; i <= image.infoCount(); ++i)
                           lines.push_back(image.infoLines(i));
                       return WrapPanelLines(lines, width, image.IsUnicode());
                   },
               .centred = true});
}

// X is listed only where the manuscript has a link for it to run.
void Viewer::ShowKeysPanel() {
    if (has_links_ < 0) has_links_ = hooks.HasProgramLinks && hooks.HasProgramLinks() ? 1 : 0;
    const std::vector<std::string_view> lines =
        KeysPanelLines(has_links_ == 1, image.linkCount() > 0);
    ShowPanel({.bottom = KeysPanelBottom(lines),
               .write = [&](int fore, int back,
                            int shift) { WriteKeysLines(video, lines, fore, back, shift); },
               .rows = [&](int width) { return KeysPanelRows(lines, width); },
               .centred = false});
}

// The screen under every loop after a change of its size: entered again at
// the new row count, keeping the top line.
void Viewer::Redraw() {
    EnterScreen();
    // The page first: laid out anew, it tells the counter its bottom line.
    page.DrawPage();
    status.DrawBars();
}

void Viewer::Run(const std::function<void()>& hook) {
    if (hook) hook();
}

}  // namespace tome::viewer
