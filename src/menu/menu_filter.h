// The section menu's filter, and how a title stands in a column too narrow
// for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "viewer/image.h"

namespace tome::menu {

// The sections whose titles hold a text, ignoring case: a Unicode manual's
// titles and text case-folded, the others' by code page 437's rule (a to z
// as A to Z).
class MenuFilter {
  public:
    // Every title is folded once, so that a key costs one pass over them.
    explicit MenuFilter(const viewer::ManuscriptImage& image);

    // Narrows the menu to the titles that hold `text`; an empty text leaves
    // every section. A text that goes on from the last one looks only at
    // what that one left.
    void SetText(std::string_view text);
    const std::string& text() const { return text_; }
    // The section numbers left, in order.
    const std::vector<int>& shown() const { return shown_; }

  private:
    std::string Folded(std::string_view text) const;

    bool unicode_;
    std::vector<std::string> folded_;
    std::string text_, key_;
    std::vector<int> shown_;
};

// Text of the manual's titles as UTF-8: a Unicode manual's as it is, the
// others' from code page 437.
std::string TitleUtf8(const viewer::ManuscriptImage& image, std::string_view text);

// The ellipsis that ends a cut title.
constexpr std::string_view kEllipsis = "\xe2\x80\xa6";

// For each section (index 1 on), whether its title, cut to `width` columns,
// shows like another cut title.
std::vector<bool> TitlesCutAlike(const viewer::ManuscriptImage& image, int width);

// Section k's title as UTF-8 in `width` columns, without the blanks at its
// end: a longer one cut in whole characters, ending in the ellipsis and,
// where `alike`, in the section's number.
std::string ColumnTitle(const viewer::ManuscriptImage& image, int k, int width, bool alike);

}  // namespace tome::menu
