// The section menu: the title screen with the manuscript's title lines in a
// shaded banner and the section titles in one, two or three columns, where
// the reader picks the section to open.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/viewer.h"

namespace tome::menu {

// Where the items stand. Item k is in column 1 for k <= c1, in column 2 for
// c1 < k <= e2 and in column 3 above e2; with fewer columns e2 is the last
// item (and with one column so is c1).
struct MenuLayout {
    int columns = 1;  // 1, 2 or 3
    int x1 = 0, x2 = 0, x3 = 0;
    int r0 = 0;  // the row above the first item of every column
    int c1 = 0, e2 = 0;

    int ItemColumn(int k) const;
    int ItemRow(int k) const;
};

// The arithmetic of the layout for n sections whose titles are width
// characters wide; it does not cut titles.
MenuLayout WorkOutLayout(int n, int width);

// The widest a title may be where columns stand side by side: two columns
// apart, less a blank between them and the frame's side.
int ColumnTitleLimit(const MenuLayout& layout);

// The highlight after a movement key (an upper-cased scan code) from item
// sel; keys without a movement leave it.
int MoveSelection(const MenuLayout& layout, int n, int sel, std::uint8_t scan_code);

class SectionMenu {
  public:
    explicit SectionMenu(viewer::Viewer& viewer) : viewer_(viewer) {}

    // Shows the menu until Enter (the view moves to the chosen section), Esc
    // (the view stays) or Q (the program ends); then the bars and the page
    // are drawn again.
    void RunSectionMenu();

    // The highlighted section, kept from one opening to the next.
    std::uint8_t MenuSelection = 1;

  private:
    void ChooseColours();
    void LayOut();
    void DrawMenu();
    void DrawBanner();
    void DrawItem(int k, std::uint8_t attr);
    std::uint8_t ScreenAttr() const;

    viewer::Viewer& viewer_;
    MenuLayout layout_;
    int fore_ = 15, back_ = 1;
    std::uint8_t highlight_ = 0x30;
    std::string left_bar_, right_bar_;
};

}  // namespace tome::menu
