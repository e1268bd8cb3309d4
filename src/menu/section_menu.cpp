#include "menu/section_menu.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <tuple>
#include <utility>

#include "console/intensity.h"
#include "console/text.h"

namespace tome::menu {

namespace {

constexpr int kScreenWidth = platform::kScreenColumns;

// The items stand around this row, whatever the screen's height.
constexpr int kMiddleRow = 14;
constexpr int kMaxOneColumn = 16, kMaxTwoColumns = 32;

// Screen and highlight colours of the menu's schemes 1 to 10 on a colour
// screen; a monochrome screen has its own pair.
struct SchemeColours {
    int fore, back, highlightFore, highlightBack;
};
constexpr std::array<SchemeColours, 10> kSchemes = {{
    {15, 1, 0, 3},
    {7, 0, 0, 3},
    {7, 0, 0, 4},
    {15, 4, 0, 3},
    {15, 2, 2, 0},
    {2, 0, 0, 7},
    {2, 0, 0, 2},
    {15, 6, 0, 14},
    {15, 9, 15, 0},
    {15, 9, 0, 15},
}};
constexpr SchemeColours kMonoColours = {15, 0, 0, 7};
// A style above this is stored back as style 1 on a colour screen.
constexpr std::uint8_t kMaxMenuStyle = 50;
constexpr int kTitleLineFore = 14;

// The banner: side bars around a middle of half blocks or blanks.
constexpr int kLeftBarWidth = 20, kRightBarWidth = 19, kBannerMiddle = 41;
constexpr std::uint8_t kLightShade = 176, kMediumShade = 177, kDarkShade = 178, kFullBlock = 219;
constexpr std::uint8_t kUpperHalf = 223, kLowerHalf = 220;

using console::FillText;

constexpr std::string_view kHint =
    " Select with arrow keys, Enter to accept, Esc to cancel, Q to quit ";

// Styles up to 10 grade the bars darker towards the middle; above that the
// tens pick one shade for the whole bar.
std::pair<std::string, std::string> SideBars(int style) {
    if (style <= 10)
        return {FillText(kLightShade, 11) + FillText(kMediumShade, 5) + FillText(kDarkShade, 3) +
                    FillText(kFullBlock, 1),
                FillText(kFullBlock, 1) + FillText(kDarkShade, 3) + FillText(kMediumShade, 5) +
                    FillText(kLightShade, 10)};
    std::uint8_t shade = kFullBlock;
    if (style <= 20)
        shade = kLightShade;
    else if (style <= 30)
        shade = kMediumShade;
    else if (style <= 40)
        shade = kDarkShade;
    return {FillText(shade, kLeftBarWidth), FillText(shade, kRightBarWidth)};
}

}  // namespace

int MenuLayout::ItemColumn(int k) const {
    if (k <= c1) return x1;
    return k <= e2 ? x2 : x3;
}

int MenuLayout::ItemRow(int k) const {
    if (k <= c1) return r0 + k;
    return k <= e2 ? r0 + k - c1 : r0 + k - e2;
}

MenuLayout WorkOutLayout(int n, int width) {
    MenuLayout l;
    const int half = width / 2;
    if (n <= kMaxOneColumn) {
        l.columns = 1;
        l.c1 = l.e2 = n;
        l.x1 = 41 - half;
        l.r0 = kMiddleRow - n / 2;
        if (n <= 8) l.r0 -= 1;
        if (n == kMaxOneColumn) l.r0 += 1;
    } else if (n <= kMaxTwoColumns) {
        // Column 1 takes the odd item.
        l.columns = 2;
        l.c1 = n - n / 2;
        l.e2 = n;
        l.x1 = 21 - half;
        l.x2 = 61 - half;
        l.r0 = kMiddleRow - l.c1 / 2;
        if (n > 30) l.r0 += 1;
    } else {
        l.columns = 3;
        l.c1 = n / 3 + (n % 3 != 0 ? 1 : 0);
        const int rest = n - l.c1;
        l.e2 = l.c1 + rest / 2 + rest % 2;
        l.x1 = 17 - half;
        l.x2 = 41 - half;
        l.x3 = 65 - half;
        l.r0 = kMiddleRow - l.c1 / 2;
    }
    return l;
}

int ColumnTitleLimit(const MenuLayout& layout) {
    return layout.x2 - layout.x1 - 2;
}

// Left and Right go to the same row of the neighbouring column; the three
// columns wrap around, and a shorter column takes its last item.
int MoveSelection(const MenuLayout& l, int n, int sel, std::uint8_t scan_code) {
    namespace scan = console::scan;
    const bool left = scan_code == scan::kLeft;
    switch (scan_code) {
        case scan::kUp:
            return sel == 1 ? n : sel - 1;
        case scan::kDown:
            return sel == n ? 1 : sel + 1;
        case scan::kHome:
            return 1;
        case scan::kEnd:
            return n;
        case scan::kLeft:
        case scan::kRight:
            break;
        default:
            return sel;
    }
    if (l.columns == 1) return sel;
    if (l.columns == 2) return sel > l.c1 ? sel - l.c1 : std::min(sel + l.c1, n);
    if (sel <= l.c1) return left ? std::min(sel + l.e2, n) : sel + l.c1;
    if (sel <= l.e2) return left ? sel - l.c1 : std::min(sel - l.c1 + l.e2, n);
    return left ? sel - l.e2 + l.c1 : sel - l.e2;
}

void SectionMenu::RunSectionMenu() {
    viewer::Viewer& v = viewer_;
    console::SetBrightBackground(v.video, v.AdapterClass());
    ChooseColours();
    LayOut();
    DrawMenu();

    const int n = v.image.sectionCount();
    std::uint8_t key = 0;
    for (;;) {
        key = console::UpperCaseChar(v.keyboard.GetKey());
        const bool extended = v.keyboard.KeyIsExtended;
        if (extended && key == console::scan::kResize) {
            DrawMenu();  // the items keep their rows
            continue;
        }
        DrawItem(MenuSelection, ScreenAttr());
        if (extended)
            MenuSelection =
                static_cast<std::uint8_t>(MoveSelection(layout_, n, MenuSelection, key));
        DrawItem(MenuSelection, highlight_);
        if (!extended && (key == console::kKeyEnter || key == console::kKeyEsc || key == 'Q'))
            break;
    }

    if (key == 'Q') {
        v.LeaveScreen();
        v.services.exit.Halt(0);
    }
    v.status.PromptExitKey = key == console::kKeyEsc ? console::kKeyEsc : 0;
    v.regions.HideCursor();
    if (key == console::kKeyEnter) v.view.SetTop(v.image.sectionStarts(MenuSelection));
    v.status.DrawBars();
    v.page.DrawPage();
}

// On a colour screen the style's units pick the scheme (0 counts as 10) and
// its tens the bars; a style above 50 becomes 1 for the rest of the run.
void SectionMenu::ChooseColours() {
    viewer::ManuscriptImage& image = viewer_.image;
    int style = image.MenuStyle();
    SchemeColours c = kMonoColours;
    if (viewer_.video.IsColourScreen()) {
        if (style > kMaxMenuStyle) {
            image.setMenuStyle(1);
            style = 1;
        }
        const int scheme = style % 10 == 0 ? 10 : style % 10;
        c = kSchemes[scheme - 1];
    }
    fore_ = c.fore;
    back_ = c.back;
    highlight_ = console::Video::MakeAttr(c.highlightFore, c.highlightBack);
    std::tie(left_bar_, right_bar_) = SideBars(style);
}

// In two or three columns titles wider than a column are cut, for the rest
// of the run, and the layout is worked out again at the narrower width. In
// two columns that is 38: a title of 39 or 40 would cover the frame and run
// into the next column.
void SectionMenu::LayOut() {
    viewer::ManuscriptImage& image = viewer_.image;
    const int n = image.sectionCount();
    layout_ = WorkOutLayout(n, viewer_.TitleWidth());
    if (layout_.columns == 1) return;
    const int limit = ColumnTitleLimit(layout_);
    bool cut = false;
    for (int i = 1; i <= n; ++i) {
        const std::string title = image.sectionTitles(i);
        if (static_cast<int>(title.size()) <= limit) continue;
        image.setSectionTitle(i, std::string_view(title).substr(0, limit));
        cut = true;
    }
    if (!cut) return;
    viewer_.CutTitleWidth(static_cast<std::uint8_t>(limit));
    layout_ = WorkOutLayout(n, limit);
}

void SectionMenu::DrawMenu() {
    viewer::Viewer& v = viewer_;
    const int rows = v.view.screenRows;
    v.video.FillBlock(1, 1, kScreenWidth, rows, fore_, back_, ' ');
    v.video.DrawFrame(1, 1, kScreenWidth, rows, fore_, back_, console::kFrameSingle);
    if (v.image.titlePageCount() > 0) DrawBanner();

    const int n = v.image.sectionCount();
    for (int k = 1; k <= n; ++k) DrawItem(k, ScreenAttr());
    DrawItem(MenuSelection, highlight_);

    v.services.display.SetTextAttr(ScreenAttr());
    v.video.WriteCentred(1, kScreenWidth, rows, fore_, back_, kHint);
}

void SectionMenu::DrawBanner() {
    viewer::Viewer& v = viewer_;
    const int lines = v.image.titlePageCount();
    const std::uint8_t attr = ScreenAttr();
    v.video.PutText(1, 1, attr, left_bar_ + FillText(kUpperHalf, kBannerMiddle) + right_bar_);
    for (int i = 1; i <= lines; ++i) {
        v.video.PutText(1, i + 1, attr, left_bar_ + FillText(' ', kBannerMiddle) + right_bar_);
        v.video.WriteCentred(1, kScreenWidth, i + 1, kTitleLineFore, back_,
                             v.image.titlePageLines(i));
    }
    v.video.PutText(1, lines + 2, attr,
                    left_bar_ + FillText(kLowerHalf, kBannerMiddle) + right_bar_);
}

void SectionMenu::DrawItem(int k, std::uint8_t attr) {
    viewer_.video.PutText(layout_.ItemColumn(k), layout_.ItemRow(k), attr,
                          viewer_.image.sectionTitles(k));
}

std::uint8_t SectionMenu::ScreenAttr() const {
    return console::Video::MakeAttr(fore_, back_);
}

}  // namespace tome::menu
