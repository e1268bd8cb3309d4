#include "viewer/viewer.h"

#include <algorithm>
#include <string>

#include "console/intensity.h"

namespace tome::viewer {

namespace {

constexpr std::uint8_t kLastTextMode = 7;
constexpr std::uint8_t kLowerA = 'a', kLowerZ = 'z', kCaseStep = 'a' - 'A';

// The quit question, with the cursor on its default answer.
constexpr std::string_view kQuitQuestion = "  Quit? (Y/N) Y  ";
constexpr int kQuitAnswerBack = 3;

// The info panel and its lines.
constexpr int kInfoLeft = 8, kInfoTop = 6, kInfoRight = 72, kInfoBottom = 20;
constexpr int kInfoTextLeft = 10, kInfoTextRight = 70, kInfoFirstRow = 8;

// Letters are compared after upper-casing, extended keys too, so an
// extended key with a scan code in the lower-case range comes 32 lower.
std::uint8_t UpperCaseKey(std::uint8_t key) {
    return key >= kLowerA && key <= kLowerZ ? key - kCaseStep : key;
}

}  // namespace

Viewer::Viewer(platform::Host& host_, console::Video& video_, console::Regions& regions_,
               console::Keyboard& keyboard_, ManuscriptImage& image_)
    : host(host_),
      video(video_),
      regions(regions_),
      keyboard(keyboard_),
      image(image_),
      decoder(image_),
      colours(video_, image_),
      drawer(video_, decoder, colours, &view),
      page(host_, image_, colours, drawer, view),
      status(host_, video_, regions_, keyboard_, image_, colours, view) {}

void Viewer::ViewerMain() {
    StartViewer();
    CommandLoop();
    LeaveScreen();
}

void Viewer::StartViewer() {
    SavedAttr = host.TextAttr();
    EnterScreen();
    colours.ChooseStartColours();

    view.hOffset = 0;
    status.UseNormalAttr();
    if (video.IsColourScreen())
        colours.SetMessageAttr();
    else
        colours.MessageAttr = console::Video::MakeAttr(15, 0);
    video.FillBlock(1, 1, platform::kScreenColumns, view.screenRows, 7, 0, ' ');
    regions.HideCursor();

    view.SetTop(1);
    decoder.MakeMarginText();
    NormaliseTitles();

    // Without a section menu wired in, the first page is shown at once.
    if (image.sectionCount() >= 2 && hooks.RunSectionMenu) {
        hooks.RunSectionMenu();
    } else {
        status.DrawBars();
        page.DrawPage();
    }
}

void Viewer::EnterScreen() {
    if (video.BiosVideoMode() > kLastTextMode) host.TextMode3();
    // The console's window is 1-based here: its bottom row is the row count.
    const int rows = std::clamp(host.Window().y2, kMinScreenRows, platform::kMaxScreenRows);
    view.screenRows = static_cast<std::uint8_t>(rows);
    if (!video.IsColourScreen())
        AdapterClass = console::kAdapterMono;
    else
        AdapterClass = video.IsEgaOrBetter() ? console::kAdapterEgaVga : console::kAdapterCga;
    console::SetBrightBackground(video, AdapterClass);
    regions.HideCursor();
}

void Viewer::LeaveScreen() {
    console::SetBlinking(video, AdapterClass);
    regions.ShowCursor();
    host.SetTextAttr(SavedAttr);
    host.ClrScr();
}

void Viewer::NormaliseTitles() {
    const int count = image.sectionCount();
    std::size_t width = 0;
    for (int i = 1; i <= count; ++i) {
        std::string title = image.sectionTitles(i);
        while (!title.empty() && title.back() == ' ') title.pop_back();
        image.setSectionTitle(i, title);
        width = std::max(width, title.size());
    }
    TitleWidth = static_cast<std::uint8_t>(width);
    for (int i = 1; i <= count; ++i) {
        std::string title = image.sectionTitles(i);
        title.resize(width, ' ');
        image.setSectionTitle(i, title);
    }
}

void Viewer::CommandLoop() {
    for (;;) {
        if (host.ResizePending()) Redraw();
        keyboard.onResize = [this] { Redraw(); };
        LastKey = UpperCaseKey(keyboard.GetKey());
        keyboard.onResize = nullptr;

        bool extended = keyboard.KeyIsExtended;
        if (extended && LastKey == console::scan::kF10) {
            // F10 opens the menu like M and leaves a pending repeat alone.
            extended = false;
            keyboard.KeyIsExtended = false;
            LastKey = 'M';
        } else if (repeat_on_enter_) {
            repeat_on_enter_ = !extended && LastKey == console::kKeyEnter;
            if (repeat_on_enter_) LastKey = 'R';
        }

        if (extended)
            DispatchExtended(LastKey);
        else
            DispatchPlain(LastKey);
        status.UpdateIndicators();
        if (!extended && LastKey == 'Q') return;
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

void Viewer::DispatchPlain(std::uint8_t key) {
    const std::uint8_t permission = image.outputPermission();
    const bool sections = image.sectionCount() > 1;
    switch (key) {
        case ' ':
            page.LineDown();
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
        case 'T':
            if (permission == kPermitFile || permission == kPermitBoth) Run(hooks.SendToFile);
            break;
        case 'P':
            if (permission == kPermitPrint || permission == kPermitBoth) Run(hooks.PrintCommand);
            break;
        case 'M':
            if (sections) Run(hooks.RunSectionMenu);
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
    status.DrawBars();
    page.DrawPage();
}

void Viewer::QuitQuestion() {
    regions.MoveTo(1, view.StatusRow());
    host.SetTextAttr(console::Video::MakeAttr(7, 0));
    status.PutAtCursor(kQuitQuestion);
    regions.MoveTo(regions.CursorCol() - kQuitAnswerBack, view.StatusRow());
    regions.ShowCursor();
    // Keys count by their code alone, extended or not.
    for (;;) {
        const std::uint8_t key = UpperCaseKey(keyboard.GetKey());
        if (key == 'Y' || key == console::kKeyEnter) {
            LeaveScreen();
            host.Halt(0);
        }
        if (key == 'N' || key == console::kKeyEsc) break;
    }
    regions.HideCursor();
    status.DrawBars();
}

void Viewer::ShowInfoPanel() {
    const bool colour = video.IsColourScreen();
    const int fore = colour ? 15 : 7, back = colour ? 1 : 0;
    regions.OpenWindow(kInfoLeft, kInfoTop, kInfoRight, kInfoBottom, fore, back,
                       console::kFrameSingle);
    host.SetTextAttr(console::Video::MakeAttr(fore, back));
    for (int i = 1; i <= image.infoCount(); ++i)
        video.WriteCentred(kInfoTextLeft, kInfoTextRight, kInfoFirstRow - 1 + i, fore, back,
                           image.infoLines(i));
    keyboard.GetKey();
    regions.CloseWindow();
    status.UseNormalAttr();
}

// A change of terminal size: the screen is entered again at the new row
// count, keeping the top line.
void Viewer::Redraw() {
    host.AcknowledgeResize();
    EnterScreen();
    status.DrawBars();
    page.DrawPage();
}

void Viewer::Run(const std::function<void()>& hook) {
    if (hook) hook();
}

}  // namespace tome::viewer
