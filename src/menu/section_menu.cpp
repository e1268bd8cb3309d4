#include "menu/section_menu.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <tuple>
#include <utility>

#include "console/intensity.h"
#include "console/text.h"
#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace tome::menu {

namespace {

constexpr int kStandardWidth = platform::kScreenColumns;

// The items stand around this row, whatever the screen's height.
constexpr int kMiddleRow = 14;
constexpr int kMaxOneColumn = 16, kMaxTwoColumns = 32;
// Beyond the sections the three columns were made for, the menu shows a page
// of them at a time.
constexpr int kMaxUnpaged = viewer::kMaxSectionTitles;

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

// The filter line: / opens it; the end of a long text is what shows.
constexpr std::uint8_t kFilterKey = '/', kDeleteKey = 127;
constexpr int kShownFilterText = 30;

using console::FillText;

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
    if (rows > 0) {
        const int column = (k - top) / rows;
        if (fitted) return x1 + column * (x2 - x1);
        return column == 0 ? x1 : column == 1 ? x2 : x3;
    }
    if (k <= c1) return x1;
    return k <= e2 ? x2 : x3;
}

int MenuLayout::ItemRow(int k) const {
    if (rows > 0) return r0 + 1 + (k - top) % rows;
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

MenuLayout WorkOutPagedLayout(int n, int width, int first_row, int last_row, int sel) {
    MenuLayout l = WorkOutLayout(kMaxUnpaged + 1, width);
    l.rows = std::max(1, last_row - first_row + 1);
    l.r0 = first_row - 1;
    l.c1 = l.e2 = n;
    l.top = (sel - 1) / l.PerPage() * l.PerPage() + 1;
    return l;
}

namespace {

// The columns of a fitted menu: a blank on each side inside the frame, two
// between columns, none narrower than kLeastColumn unless the screen is.
constexpr int kColumnGap = 2, kLeastColumn = 18;

// The widest a title of the manual stands, its level's indent included.
int WidestTitle(const viewer::ManuscriptImage& image) {
    int widest = 1;
    for (viewer::LineNumber k = 1; k <= image.sectionCount(); ++k) {
        const std::string title = console::TrimRight(image.sectionTitles(k));
        const int columns =
            image.IsUnicode() ? text::TextColumns(title) : static_cast<int>(title.size());
        widest = std::max(widest, columns + 2 * std::max(image.sectionLevel(k) - 1, 0));
    }
    return widest;
}

}  // namespace

MenuLayout FittedMenuLayout(const viewer::ManuscriptImage& image, int screen_rows,
                            int screen_columns, int sel, int n) {
    if (n == 0) n = std::max<int>(1, static_cast<int>(image.sectionCount()));
    const int banner = image.titlePageCount() > 0 ? image.titlePageCount() + 2 : 1;
    const int first_row = banner + 2, last_row = std::max(first_row, screen_rows - 3);
    const int room_rows = last_row - first_row + 1;
    const int room = screen_columns - 4;
    const int most = std::max(1, (room + kColumnGap) / (kLeastColumn + kColumnGap));
    const int widest = std::min(WidestTitle(image), room);
    // As many columns as the titles fit whole, where they are needed; more,
    // with titles cut, only to hold every item at once.
    const int whole = std::clamp((room + kColumnGap) / (widest + kColumnGap), 1, most);
    const int needed = (n + room_rows - 1) / room_rows;
    const int columns = std::clamp(needed, 1, std::max(whole, std::min(needed, most)));
    const int width = std::min(widest, (room + kColumnGap) / columns - kColumnGap);
    MenuLayout l;
    l.fitted = true;
    l.columns = columns;
    l.rows = std::min(room_rows, (n + columns - 1) / columns);
    l.x1 = (screen_columns - (columns * (width + kColumnGap) - kColumnGap)) / 2 + 1;
    l.x2 = l.x1 + width + kColumnGap;
    l.x3 = l.x2 + width + kColumnGap;
    l.r0 = first_row - 1 + (room_rows - l.rows) / 2;
    l.c1 = l.e2 = n;
    l.top = (sel - 1) / l.PerPage() * l.PerPage() + 1;
    return l;
}

bool MenuIsPaged(viewer::LineNumber n) {
    return n > kMaxUnpaged;
}

int ColumnTitleLimit(const MenuLayout& layout) {
    return layout.x2 - layout.x1 - 2;
}

// Left and Right go to the same row of the neighbouring column; the three
// columns wrap around, and a shorter column takes its last item.
int MoveSelection(const MenuLayout& l, int n, int sel, std::uint8_t scan_code) {
    namespace scan = console::scan;
    const bool left = scan_code == scan::kLeft;
    if (l.rows > 0) {
        // A paged menu: Left and Right go a column, PgUp and PgDn a page,
        // and neither wraps.
        const int step =
            scan_code == scan::kPgUp || scan_code == scan::kPgDn ? l.PerPage() : l.rows;
        if (scan_code == scan::kLeft || scan_code == scan::kPgUp) return std::max(1, sel - step);
        if (scan_code == scan::kRight || scan_code == scan::kPgDn) return std::min(n, sel + step);
    }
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

std::uint8_t MenuLook::ScreenAttr() const {
    return console::Video::MakeAttr(fore, back);
}

MenuLook ChooseMenuLook(viewer::ManuscriptImage& image, bool colour_screen) {
    int style = image.MenuStyle();
    SchemeColours c = kMonoColours;
    if (colour_screen) {
        if (style > kMaxMenuStyle) {
            image.setMenuStyle(1);
            style = 1;
        }
        const int scheme = style % 10 == 0 ? 10 : style % 10;
        c = kSchemes[scheme - 1];
    }
    MenuLook look;
    look.fore = c.fore;
    look.back = c.back;
    look.highlight = console::Video::MakeAttr(c.highlightFore, c.highlightBack);
    std::tie(look.left_bar, look.right_bar) = SideBars(style);
    return look;
}

// In two columns the limit is 38: a title of 39 or 40 would cover the frame
// and run into the next column.
MenuLayout LayOutMenu(viewer::ManuscriptImage& image, std::uint8_t& title_width) {
    const int n = image.sectionCount();
    MenuLayout layout = WorkOutLayout(n, title_width);
    if (layout.columns == 1) return layout;
    const int limit = ColumnTitleLimit(layout);
    bool cut = false;
    for (int i = 1; i <= n; ++i) {
        const std::string title = image.sectionTitles(i);
        if (static_cast<int>(title.size()) <= limit) continue;
        image.setSectionTitle(i, std::string_view(title).substr(0, limit));
        cut = true;
    }
    if (!cut) return layout;
    title_width = static_cast<std::uint8_t>(limit);
    return WorkOutLayout(n, limit);
}

namespace {

// Centred on its row: in a Unicode manual by its characters' columns.
void DrawTitlePageLine(console::Video& video, const viewer::ManuscriptImage& image, int i,
                       const MenuLook& look) {
    const std::string line = image.titlePageLines(i);
    const int width = video.display().Columns();
    if (!image.IsUnicode()) {
        video.WriteCentred(1, width, i + 1, kTitleLineFore, look.back, line);
        return;
    }
    video.PutUtf8(console::CentredColumn(1, width, text::TextColumns(line)), i + 1,
                  console::Video::MakeAttr(kTitleLineFore, look.back), line, width);
}

// On a screen of another width the middle takes the difference; on a
// narrower one the bars lose their outer ends too.
void DrawBanner(console::Video& video, const viewer::ManuscriptImage& image, const MenuLook& look) {
    const int lines = image.titlePageCount();
    const int width = video.display().Columns();
    const std::uint8_t attr = look.ScreenAttr();
    const int middle = std::max(kBannerMiddle + width - kStandardWidth, width / 2);
    const auto left_width = static_cast<std::size_t>((width - middle + 1) / 2);
    const auto right_width = static_cast<std::size_t>(width - middle) - left_width;
    const std::string left = look.left_bar.substr(look.left_bar.size() - left_width);
    const std::string right = look.right_bar.substr(0, right_width);
    // The middle may be wider than the 255 of a filled text.
    auto fill = [middle](std::uint8_t ch) {
        return std::string(static_cast<std::size_t>(middle), static_cast<char>(ch));
    };
    video.PutText(1, 1, attr, left + fill(kUpperHalf) + right);
    for (int i = 1; i <= lines; ++i) {
        video.PutText(1, i + 1, attr, left + fill(' ') + right);
        DrawTitlePageLine(video, image, i, look);
    }
    video.PutText(1, lines + 2, attr, left + fill(kLowerHalf) + right);
}

// Item p, section k. A paged menu's titles are cut and padded to the column
// as they are drawn, so that opening it does not grow with their number.
void DrawMenuItem(console::Video& video, const viewer::ManuscriptImage& image,
                  const MenuLayout& layout, int p, const MenuItems& items, std::uint8_t attr) {
    const int k = items.SectionAt(p);
    const int col = layout.ItemColumn(p), row = layout.ItemRow(p);
    // A subsection stands in by its level, within its title's place.
    const int level_indent = 2 * std::max(image.sectionLevel(k) - 1, 0);
    if (layout.rows == 0) {
        std::string title = image.sectionTitles(k);
        if (!image.IsUnicode()) {
            if (level_indent > 0)
                title = (std::string(static_cast<std::size_t>(level_indent), ' ') + title)
                            .substr(0, title.size());
            video.PutText(col, row, attr, title);
            return;
        }
        const int columns = text::TextColumns(title);
        video.PutText(col, row, attr, FillText(' ', columns));
        const int shown = std::max(columns - level_indent, 0);
        video.PutUtf8(col + level_indent, row, attr,
                      title.substr(0, text::CutToColumns(title, shown)), shown);
        return;
    }
    const int width = ColumnTitleLimit(layout);
    const int indent = std::min(level_indent, width - 1);
    const bool alike = items.alike && (*items.alike)[static_cast<std::size_t>(k)];
    video.PutText(col, row, attr, FillText(' ', width));
    video.PutUtf8(col + indent, row, attr, ColumnTitle(image, k, width - indent, alike),
                  width - indent);
}

}  // namespace

int MenuItems::Count(const viewer::ManuscriptImage& image) const {
    return shown ? static_cast<int>(shown->size()) : static_cast<int>(image.sectionCount());
}

namespace {

// "PgUp/PgDn: page P of Q" centred on the row above the hint.
void DrawPageIndicator(console::Video& video, const MenuLayout& layout, const MenuLook& look, int n,
                       int rows) {
    const int pages = (n + layout.PerPage() - 1) / layout.PerPage();
    const std::string text = " PgUp/PgDn: page " +
                             std::to_string((layout.top - 1) / layout.PerPage() + 1) + " of " +
                             std::to_string(pages) + " ";
    video.WriteCentred(1, video.display().Columns(), rows - 1, look.fore, look.back, text);
}

}  // namespace

void DrawMenuScreen(console::Video& video, const viewer::ManuscriptImage& image,
                    const MenuLayout& layout, const MenuLook& look, int rows, int selection,
                    const MenuItems& items, std::string_view hint) {
    const int width = video.display().Columns();
    video.FillBlock(1, 1, width, rows, look.fore, look.back, ' ');
    video.DrawFrame(1, 1, width, rows, look.fore, look.back, console::kFrameSingle);
    if (image.titlePageCount() > 0) DrawBanner(video, image, look);

    const int n = items.Count(image);
    const bool paged = layout.rows > 0;
    const int first = paged ? layout.top : 1;
    const int last = paged ? std::min(n, layout.top + layout.PerPage() - 1) : n;
    for (int p = first; p <= last; ++p)
        DrawMenuItem(video, image, layout, p, items, look.ScreenAttr());
    if (n > 0) {
        DrawMenuItem(video, image, layout, selection, items, look.highlight);
        if (paged && (!layout.fitted || n > layout.PerPage()))
            DrawPageIndicator(video, layout, look, n, rows);
    }
    // The filter's text may be of any script.
    if (hint == kMenuHint && text::TextColumns(hint) > width) hint = kNarrowMenuHint;
    video.PutUtf8(console::CentredColumn(1, width, text::TextColumns(hint)), rows,
                  look.ScreenAttr(), hint, width);
}

void SectionMenu::RunSectionMenu() {
    MenuContext& v = context_;
    console::SetBrightBackground(v.video, v.adapterClass);
    look_ = ChooseMenuLook(v.image, v.video.IsColourScreen());
    const int n = static_cast<int>(v.image.sectionCount());
    // The reader who went on to another section finds it chosen.
    const viewer::LineNumber reading = viewer::SectionOfLine(v.image, v.view.topLine);
    if (reading != read_section_ && reading >= 1) MenuSelection = static_cast<int>(reading);
    if (MenuIsPaged(n) || Fitted()) {
        v.titleWidth = static_cast<std::uint8_t>(ColumnTitleLimit(PagedLayout()));
        layout_ = PagedLayout();
    } else {
        layout_ = LayOutMenu(v.image, v.titleWidth);
    }
    unfiltered_layout_ = layout_;
    DrawMenu();
    const console::Keyboard::Layer menu(v.keyboard, [this] {
        // A page holds as many rows as there are, a fitted menu as many
        // columns; an unfitted one's items keep their rows.
        if (Paged()) layout_ = PagedLayout();
        DrawMenu();
        return true;
    });

    std::uint8_t key = 0;
    for (;;) {
        const std::uint8_t typed = v.keyboard.GetKey();
        key = text::UpperCaseKey(typed);
        const bool extended = v.keyboard.KeyIsExtended;
        if (!extended && typed == kFilterKey) {
            if (!RunFilter()) continue;
            key = console::kKeyEnter;
            break;
        }
        DrawItem(MenuSelection, look_.ScreenAttr());
        if (extended) MenuSelection = MoveSelection(layout_, n, MenuSelection, key);
        if (Paged() &&
            (MenuSelection < layout_.top || MenuSelection >= layout_.top + layout_.PerPage())) {
            layout_ = PagedLayout();
            DrawMenu();
        }
        DrawItem(MenuSelection, look_.highlight);
        if (!extended && (key == console::kKeyEnter || key == console::kKeyEsc || key == 'Q'))
            break;
    }

    if (key == 'Q') v.quit();
    v.regions.HideCursor();
    if (key == console::kKeyEnter) v.view.SetTop(v.image.sectionStarts(MenuSelection));
    read_section_ = viewer::SectionOfLine(v.image, v.view.topLine);
    v.page.DrawPage();
    v.status.DrawBars();
}

// The filter shows the titles a page at a time, cut as a paged menu cuts
// them. Esc clears it and gives the menu back with the highlight where it
// was moved.
bool SectionMenu::RunFilter() {
    MenuContext& v = context_;
    filter_.emplace(v.image);
    Filter("");
    bool opened = false;
    for (;;) {
        const std::uint8_t typed = v.keyboard.GetKey();
        const bool extended = v.keyboard.KeyIsExtended;
        const std::vector<int>& shown = filter_->shown();
        std::string text = filter_->text();
        if (extended) {
            if (shown.empty()) continue;
            const int p = MoveSelection(layout_, static_cast<int>(shown.size()), Position(),
                                        text::UpperCaseKey(typed));
            MenuSelection = shown[static_cast<std::size_t>(p - 1)];
            layout_ = PagedLayout();
            DrawMenu();
        } else if (typed == console::kKeyEnter) {
            if (shown.empty()) continue;
            opened = true;
            break;
        } else if (typed == console::kKeyEsc) {
            break;
        } else if (typed == console::kKeyBackspace) {
            // A whole character goes.
            while (!text.empty() && v.image.IsUnicode() &&
                   (static_cast<std::uint8_t>(text.back()) & 0xC0) == 0x80)
                text.pop_back();
            if (!text.empty()) text.pop_back();
            Filter(text);
        } else if (typed >= ' ' && typed != kDeleteKey) {
            if (v.image.IsUnicode()) {
                const char32_t ch = v.keyboard.LastChar;
                text::AppendUtf8(text, ch != 0 ? ch : text::Cp437ToUnicode(typed));
            } else {
                text += static_cast<char>(typed);
            }
            Filter(text);
        }
    }
    filter_.reset();
    layout_ = unfiltered_layout_.rows > 0 ? PagedLayout() : unfiltered_layout_;
    if (!opened) DrawMenu();
    return opened;
}

// The highlight stays on its section while that is left, else goes to the
// first section left.
void SectionMenu::Filter(std::string_view text) {
    filter_->SetText(text);
    const std::vector<int>& shown = filter_->shown();
    if (!shown.empty() && !std::binary_search(shown.begin(), shown.end(), MenuSelection))
        MenuSelection = shown.front();
    layout_ = PagedLayout();
    DrawMenu();
}

int SectionMenu::Position() const {
    if (!filter_) return MenuSelection;
    const std::vector<int>& shown = filter_->shown();
    return static_cast<int>(std::lower_bound(shown.begin(), shown.end(), MenuSelection) -
                            shown.begin()) +
           1;
}

MenuItems SectionMenu::Items() const {
    return {.shown = filter_ ? &filter_->shown() : nullptr,
            .alike = alike_.empty() ? nullptr : &alike_};
}

// Once for each width of the titles: the titles a page cuts do not change
// until the layout does.
void SectionMenu::FindTitlesCutAlike() {
    const int width = ColumnTitleLimit(layout_);
    if (alike_.empty() || width != alike_width_) {
        alike_ = TitlesCutAlike(context_.image, width);
        alike_width_ = width;
    }
}

// " Filter: text_  Enter opens, Esc clears ", or that nothing is left;
// as UTF-8. Where the screen leaves the text too little room the keys'
// hint goes, and the text keeps the room it has.
std::string SectionMenu::FilterLine() const {
    std::string text = TitleUtf8(context_.image, filter_->text());
    const std::string_view tail = filter_->shown().empty() ? kFilterNone : kFilterLeft;
    const int inside = context_.display.Columns() - 2 - static_cast<int>(kFilterLead.size());
    const bool short_tail = inside - static_cast<int>(tail.size()) < kShownFilterText / 2;
    const int room = short_tail ? inside - static_cast<int>(kFilterShort.size())
                                : inside - static_cast<int>(tail.size());
    while (text::TextColumns(text) > std::clamp(room, 1, kShownFilterText))
        text.erase(0, text::NextGraphemeBoundary(text, 0));
    std::string line(kFilterLead);
    line += text;
    line += short_tail ? kFilterShort : tail;
    return line;
}

void SectionMenu::DrawMenu() {
    MenuContext& v = context_;
    if (Paged()) FindTitlesCutAlike();
    if (filter_)
        DrawMenuScreen(v.video, v.image, layout_, look_, v.view.screenRows, Position(), Items(),
                       FilterLine());
    else
        DrawMenuScreen(v.video, v.image, layout_, look_, v.view.screenRows, MenuSelection, Items());
    v.display.SetTextAttr(look_.ScreenAttr());
}

MenuLayout PagedMenuLayout(const viewer::ManuscriptImage& image, int screen_rows, int sel, int n) {
    const int banner = image.titlePageCount() > 0 ? image.titlePageCount() + 2 : 1;
    // Titles as wide as the three columns let them be.
    const int width = ColumnTitleLimit(WorkOutLayout(kMaxUnpaged + 1, 0));
    if (n == 0) n = static_cast<int>(image.sectionCount());
    return WorkOutPagedLayout(n, width, banner + 2, screen_rows - 3, sel);
}

// While the filter line is open, of the items it leaves.
MenuLayout SectionMenu::PagedLayout() const {
    const int sel = filter_ ? Position() : MenuSelection;
    const int n = filter_ ? std::max<int>(1, static_cast<int>(filter_->shown().size())) : 0;
    if (Fitted())
        return FittedMenuLayout(context_.image, context_.view.screenRows,
                                context_.display.Columns(), sel, n);
    return PagedMenuLayout(context_.image, context_.view.screenRows, sel, n);
}

// Outside the filter, item k is section k.
void SectionMenu::DrawItem(int k, std::uint8_t attr) {
    DrawMenuItem(context_.video, context_.image, layout_, k, Items(), attr);
}

}  // namespace tome::menu
