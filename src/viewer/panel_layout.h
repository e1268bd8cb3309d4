// Where the info and keys panels stand on a screen of a given width, and
// their lines laid out as rows for a screen narrower than the standard one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tome::viewer {

// A panel's box and the columns its text takes.
struct PanelSpan {
    int left, right;
    int textLeft, textRight;
};

// The standard panel, centred on a wider screen; on a narrower one the
// whole width, the text a blank inside the frame.
PanelSpan PanelSpanFor(int width);

// Lines wrapped into rows of at most `width` columns, words whole where
// they fit; a line that is blank or empty stays one blank row.
std::vector<std::string> WrapPanelLines(const std::vector<std::string>& lines, int width,
                                        bool utf8);

// The keys panel's lines ("keys", blanks, "what they do") as rows of at
// most `width` columns: keys and what they do on one row where they fit,
// else what they do on the rows after the keys, indented.
std::vector<std::string> KeysPanelRows(const std::vector<std::string_view>& lines, int width);

// The rows of a panel's page: `room` rows at most, the last of them telling
// that more follows where the rows do not end on it. `page` from 0; the
// pages there are go to `pages`.
std::vector<std::string> PanelPage(const std::vector<std::string>& rows, int room, int page,
                                   int& pages);

// The last row of a page that more pages follow.
constexpr std::string_view kMorePanelRows = "- any key for more -";

}  // namespace tome::viewer
