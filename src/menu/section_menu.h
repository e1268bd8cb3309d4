// The section menu: the title screen with the manuscript's title lines in a
// shaded banner and the section titles in one, two or three columns, where
// the reader picks the section to open.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/video.h"
#include "menu/menu_filter.h"
#include "platform/display.h"
#include "viewer/image.h"
#include "viewer/page.h"
#include "viewer/status_line.h"

namespace tome::menu {

// Where the items stand. Item k is in column 1 for k <= c1, in column 2 for
// c1 < k <= e2 and in column 3 above e2; with fewer columns e2 is the last
// item (and with one column so is c1).
struct MenuLayout {
    int columns = 1;  // 1, 2 or 3
    int x1 = 0, x2 = 0, x3 = 0;
    int r0 = 0;  // the row above the first item of every column
    int c1 = 0, e2 = 0;
    // A menu of more sections than the three columns hold shows them a page
    // at a time: `rows` items a column, three columns, from item `top`. 0
    // rows when every item shows at once.
    int rows = 0, top = 1;
    // Laid out to the screen's width: `columns` columns of `rows` items, x2 -
    // x1 apart, and a page indicator only where there is more than a page.
    bool fitted = false;

    int PerPage() const { return columns * rows; }

    int ItemColumn(int k) const;
    int ItemRow(int k) const;
};

// The arithmetic of the layout for n sections whose titles are width
// characters wide; it does not cut titles.
MenuLayout WorkOutLayout(int n, int width);

// The layout of a paged menu of n sections with titles width characters wide,
// its items between rows first_row and last_row; the page holds item `sel`.
MenuLayout WorkOutPagedLayout(int n, int width, int first_row, int last_row, int sel);

// The page of the menu of more sections than fit at once that holds item
// `sel`: below the banner and above the row of the page indicator. `n` items,
// or every section when 0.
MenuLayout PagedMenuLayout(const viewer::ManuscriptImage& image, int screen_rows, int sel,
                           int n = 0);

// The menu of a manual whose text flows, on a screen `screen_columns` wide:
// as many columns as fit with titles whole (from one at 40 columns), more
// where the titles then fit in rows, cut ones with an ellipsis; a page at a
// time where even that does not hold them. `n` items, or every section when
// 0; the page holds item `sel`.
MenuLayout FittedMenuLayout(const viewer::ManuscriptImage& image, int screen_rows,
                            int screen_columns, int sel, int n = 0);

// Whether the menu of n sections shows them a page at a time.
bool MenuIsPaged(viewer::LineNumber n);

// The widest a title may be where columns stand side by side: two columns
// apart, less a blank between them and the frame's side.
int ColumnTitleLimit(const MenuLayout& layout);

// The highlight after a movement key (an upper-cased scan code) from item
// sel; keys without a movement leave it.
int MoveSelection(const MenuLayout& layout, int n, int sel, std::uint8_t scan_code);

// The menu's colours and the shading of its banner's side bars.
struct MenuLook {
    int fore = 15, back = 1;
    std::uint8_t highlight = 0x30;
    std::string left_bar, right_bar;

    std::uint8_t ScreenAttr() const;
};

// On a colour screen the style's units pick the scheme (0 counts as 10) and
// its tens the bars; a style above 50 is stored back as 1.
MenuLook ChooseMenuLook(viewer::ManuscriptImage& image, bool colour_screen);

// The layout for the titles as they stand, title_width wide; in two or
// three columns the titles wider than a column are cut in the image and
// title_width lowered to match.
MenuLayout LayOutMenu(viewer::ManuscriptImage& image, std::uint8_t& title_width);

// What the menu shows: every section, or those a filter leaves; and which
// titles that a page of the menu cuts show alike.
struct MenuItems {
    const std::vector<int>* shown = nullptr;  // null: every section
    const std::vector<bool>* alike = nullptr;

    int Count(const viewer::ManuscriptImage& image) const;
    int SectionAt(int p) const { return shown ? (*shown)[static_cast<std::size_t>(p - 1)] : p; }
};

// The hint on the menu's last row, and its short form for a narrow screen.
constexpr std::string_view kMenuHint =
    " Select with arrow keys, Enter to accept, Esc to cancel, Q to quit ";
constexpr std::string_view kNarrowMenuHint = " Arrows, Enter, Esc, Q to quit ";

// The filter line: the lead, the text, then what keys do or that nothing is
// left.
constexpr std::string_view kFilterLead = " Filter: ";
constexpr std::string_view kFilterLeft = "_  Enter opens, Esc clears ";
constexpr std::string_view kFilterNone = "_  - no title holds this text - ";
constexpr std::string_view kFilterShort = "_ ";

// The whole title screen with item `selection` highlighted and `hint` on the
// last row.
void DrawMenuScreen(console::Video& video, const viewer::ManuscriptImage& image,
                    const MenuLayout& layout, const MenuLook& look, int rows, int selection,
                    const MenuItems& items = {}, std::string_view hint = kMenuHint);

// What the section menu works with.
struct MenuContext {
    platform::Display& display;
    console::Video& video;
    console::Regions& regions;
    console::Keyboard& keyboard;
    viewer::ManuscriptImage& image;
    viewer::ViewState& view;
    viewer::Page& page;
    viewer::StatusLine& status;
    // The display's class, found when the screen is taken.
    const std::uint8_t& adapterClass;
    // The width the section titles are padded to, which the menu may cut.
    std::uint8_t& titleWidth;
    // Gives the screen back and ends the program.
    std::function<void()> quit;
};

class SectionMenu {
  public:
    explicit SectionMenu(MenuContext context) : context_(std::move(context)) {}

    // Shows the menu until Enter (the view moves to the chosen section), Esc
    // (the view stays) or Q (the program ends); then the bars and the page
    // are drawn again.
    void RunSectionMenu();

    // The highlighted section, kept from one opening to the next unless the
    // reader has gone on to another section meanwhile.
    int MenuSelection = 1;

  private:
    void DrawMenu();
    void DrawItem(int k, std::uint8_t attr);
    MenuLayout PagedLayout() const;
    bool Paged() const { return layout_.rows > 0; }
    bool Fitted() const { return context_.display.FollowsWidth(); }
    // The filter line, opened by /: true when it ends with Enter on a title.
    bool RunFilter();
    void Filter(std::string_view text);
    // MenuSelection's place among the items shown.
    int Position() const;
    MenuItems Items() const;
    void FindTitlesCutAlike();
    std::string FilterLine() const;

    MenuContext context_;
    MenuLayout layout_, unfiltered_layout_;
    MenuLook look_;
    // The section being read when the menu last closed.
    viewer::LineNumber read_section_ = 1;
    // While the filter line is open.
    std::optional<MenuFilter> filter_;
    std::vector<bool> alike_;
    int alike_width_ = 0;  // the title width alike_ was found for
};

}  // namespace tome::menu
