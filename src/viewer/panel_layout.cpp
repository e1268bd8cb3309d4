/*
 * Places the info and keys panels on a screen of any width and turns their lines into rows and
 * pages. PanelSpanFor gives the box and text columns. WrapPanelLines flows each line through
 * LayOutFlow, and KeysPanelRows splits keys from what they do and wraps each half through
 * WrapPanelLines. PanelPage cuts the rows into pages, handing the page count back through its out
 * parameter.
 */
#include "viewer/panel_layout.h"

#include <algorithm>

#include "console/text.h"
#include "platform/display.h"
#include "viewer/flow_layout.h"

namespace tome::viewer {

namespace {

// The standard panel's box and text, as the 80-column screen has them.
constexpr int kStandardLeft = 8, kStandardRight = 72;
constexpr int kStandardTextLeft = 10, kStandardTextRight = 70;
// What the keys do, under keys too wide to share their row.
constexpr int kWhatIndent = 2;

}  // namespace

// At or above the standard width, the standard columns shift right by half the extra width,
// rounded down: at 100 columns the shift is 10, so the box runs 18..82 and the text 20..80. On a
// narrower screen the text keeps two columns clear inside each side of the box.
PanelSpan PanelSpanFor(int width) {
    if (width >= platform::kScreenColumns) {
        const int shift = (width - platform::kScreenColumns) / 2;
        return {kStandardLeft + shift, kStandardRight + shift, kStandardTextLeft + shift,
                kStandardTextRight + shift};
    }
    return {1, width, 3, width - 2};
}

std::vector<std::string> WrapPanelLines(const std::vector<std::string>& lines, int width,
                                        bool utf8) {
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
        const std::string text = console::TrimRight(line);
        if (text.empty()) {
            rows.emplace_back();
            continue;
        }
        // Each line is flowed on its own, so the breaks between input lines stay as row breaks.
        const std::vector<std::string> wrapped = LayOutFlow({{text}, 0, utf8}, width);
        rows.insert(rows.end(), wrapped.begin(), wrapped.end());
    }
    return rows;
}

std::vector<std::string> KeysPanelRows(const std::vector<std::string_view>& lines, int width) {
    std::vector<std::string> rows;
    for (std::string_view line : lines) {
        // The first run of two blanks splits the keys from what they do. With no such run, the
        // whole line is keys and the description is empty. An all-blank tail also ends up empty.
        const std::size_t gap = line.find("  ");
        const std::string_view keys = line.substr(0, gap);
        std::string_view what = gap == std::string_view::npos ? "" : line.substr(gap);
        what.remove_prefix(std::min(what.find_first_not_of(' '), what.size()));
        // Sizes are bytes, since the wrapping below runs with utf8 false. "Esc  quit" splits into
        // "Esc" and "quit", which take 3 + 2 + 4 = 9 columns, so at width 40 it stays one row,
        // rejoined with exactly two blanks.
        if (keys.size() + 2 + what.size() <= static_cast<std::size_t>(width)) {
            rows.push_back(std::string(keys) + "  " + std::string(what));
            continue;
        }
        const std::vector<std::string> key_rows = WrapPanelLines({std::string(keys)}, width, false);
        rows.insert(rows.end(), key_rows.begin(), key_rows.end());
        for (const std::string& row :
             WrapPanelLines({std::string(what)}, width - kWhatIndent, false))
            rows.push_back(std::string(kWhatIndent, ' ') + row);
    }
    return rows;
}

std::vector<std::string> PanelPage(const std::vector<std::string>& rows, int room, int page,
                                   int& pages) {
    room = std::max(room, 2);
    const int count = static_cast<int>(rows.size());
    // When every row fits, a page uses all its room; otherwise each page keeps a row back for the
    // more marker. For example, 25 rows in a room of 10 give 9 rows a page and 3 pages, and page 2
    // shows rows 18 to 24 with no marker. No rows at all give one empty page.
    const int per_page = count <= room ? room : room - 1;
    pages = std::max(1, (count + per_page - 1) / per_page);
    page = std::clamp(page, 0, pages - 1);
    const auto first = rows.begin() + page * per_page;
    std::vector<std::string> shown(first, first + std::min(per_page, count - page * per_page));
    if (page + 1 < pages) shown.emplace_back(kMorePanelRows);
    return shown;
}

}  // namespace tome::viewer
