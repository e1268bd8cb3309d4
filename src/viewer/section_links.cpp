/*
 * Finds the section links visible on the screen, lets the reader pick one and follow it, and keeps
 * a bounded history of places to go back to. LinksShown collects each visible link with its screen
 * row and columns. It reads them line by line from the image's link list, or row by row from the
 * flow view when the page is laid out, and it redraws each whole line it reads to learn where the
 * characters landed. PickSectionLink builds on it, and ChooseLink runs the key loop that repaints
 * the prompt and the highlight. Follow pushes the current place before jumping, and GoBack pops
 * it.
 */
#include "viewer/section_links.h"

#include <algorithm>
#include <cstddef>

#include "text/cp437.h"

namespace tome::viewer {

namespace {

constexpr std::string_view kNarrowPickPrompt = " Arrows pick, Enter or L follows, Esc ";
constexpr int kYellow = 14, kBlack = 0, kLightGrey = 7, kRed = 4, kCyan = 3;

}  // namespace

std::uint8_t PickPromptAttr(bool colour_screen) {
    return colour_screen ? console::Video::MakeAttr(kYellow, kRed)
                         : console::Video::MakeAttr(kBlack, kLightGrey);
}

std::uint8_t ChosenLinkAttr(bool colour_screen) {
    return colour_screen ? console::Video::MakeAttr(kBlack, kCyan)
                         : console::Video::MakeAttr(kBlack, kLightGrey);
}

std::vector<ShownLink> SectionLinks::LinksShown() {
    std::vector<ShownLink> shown;
    if (image_.linkCount() == 0) return shown;
    if (page_.Layout()) return LaidOutLinksShown();
    // Links are numbered from 1 in line order, so one index k walks alongside the lines. Lines
    // past the image's last line are not visited.
    const LineNumber last = std::min(view_.BottomLine(), image_.lineCount());
    LineNumber k = image_.FirstLinkFrom(view_.topLine);
    for (LineNumber n = view_.topLine; n <= last && k <= image_.linkCount(); ++n) {
        // Lines without a link are skipped. After a line's links are added, k steps past all of
        // them to the next line's first link.
        if (image_.link(k).line != n) continue;
        AddLineLinks(n, static_cast<int>(n - view_.topLine) + kFirstTextRow, shown);
        while (k <= image_.linkCount() && image_.link(k).line == n) ++k;
    }
    return shown;
}

void SectionLinks::AddLineLinks(LineNumber n, int r, std::vector<ShownLink>& shown) {
    LineNumber k = image_.FirstLinkFrom(n);
    if (k > image_.linkCount() || image_.link(k).line != n) return;
    DrawnColumns drawn;
    // The line is drawn again so that drawn records the screen column each character place landed
    // in. A 0 means the character does not show, for example when it is scrolled out sideways.
    drawer_.DrawLine(n, r, &drawn);
    for (; k <= image_.linkCount(); ++k) {
        const LineLink link = image_.link(k);
        if (link.line != n) break;
        // A link to section 0 leads nowhere and is never offered.
        if (link.section == 0) continue;
        ShownLink one{n, link.section, {}, r};
        bool shows = false;
        // Places past kMaxLineText are not read. A link with no visible character is dropped.
        for (int q = link.place; q < link.place + link.length && q <= kMaxLineText; ++q) {
            one.columns.push_back(drawn.column[q]);
            shows = shows || drawn.column[q] != 0;
        }
        if (shows) shown.push_back(std::move(one));
    }
}

namespace {

// The blanks between a laid-out link's words have no column of their own:
// each takes the cell before the next word, so that the chosen link's bar
// runs across the row as the link does.
void FillBlanks(std::vector<int>& columns) {
    // For example, columns 5, 0, 0, 20 become 5, 18, 19, 20. The max keeps a blank to the right of
    // the character before it when the gap is short. Zeros before the first shown character, or
    // after the last, stay 0.
    std::ptrdiff_t last = -1;  // the last character with a column
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(columns.size()); ++i) {
        if (columns[i] == 0) continue;
        for (std::ptrdiff_t j = last + 1; last >= 0 && j < i; ++j)
            columns[j] = std::max(columns[last] + 1, columns[i] - static_cast<int>(i - j));
        last = i;
    }
}

}  // namespace

std::vector<ShownLink> SectionLinks::LaidOutLinksShown() {
    std::vector<ShownLink> shown;
    FlowView& flow = *page_.Layout();
    RowPlace place;
    for (int r = kFirstTextRow; r <= view_.LastTextRow() && page_.PlaceOnRow(r, place); ++r) {
        // A row the flow layout does not fill holds a whole line, so it is read through the line
        // path.
        if (!flow.RowText(place)) {
            AddLineLinks(place.line, r, shown);
            continue;
        }
        for (FlowView::RowLink& on_row : flow.LinksOn(place)) {
            const LineLink link = image_.link(on_row.link);
            if (link.section == 0) continue;
            FillBlanks(on_row.columns);
            shown.push_back({link.line, link.section, std::move(on_row.columns), r});
        }
    }
    return shown;
}

void SectionLinks::PickSectionLink() {
    std::vector<ShownLink> links = LinksShown();
    if (links.empty()) {
        status_.ShowMessage(kNoLinks);
        return;
    }
    // A single link is followed without opening the list. The bars are drawn again because the
    // list's prompt overwrites the status row, and after Esc the page is redrawn to take the
    // highlight off.
    const int chosen = links.size() == 1 ? 0 : ChooseLink(links);
    status_.DrawBars();
    if (chosen >= 0)
        Follow(links[static_cast<std::size_t>(chosen)]);
    else
        page_.DrawPage();
}

// The pick list: the first link chosen, the arrows move the choice round
// the links shown.
int SectionLinks::ChooseLink(std::vector<ShownLink>& links) {
    int chosen = 0;
    PaintPrompt();
    PaintChoice(links[0], true);
    // At a new screen size the page is drawn again: the list goes on with
    // the links it shows, or closes when it shows none.
    const console::Keyboard::Layer list(keyboard_, [&] {
        links = LinksShown();
        if (links.empty()) return false;
        // The choice stays where it was, pulled back to the last link if fewer now show.
        chosen = std::min(chosen, static_cast<int>(links.size()) - 1);
        PaintPrompt();
        PaintChoice(links[static_cast<std::size_t>(chosen)], true);
        return true;
    });
    for (;;) {
        // Keys are upper-cased, so l and L both follow the link.
        const std::uint8_t key = text::UpperCaseKey(keyboard_.GetKey());
        // The redraw layer may have emptied the list while the loop waited for the key; the list
        // then ends as if Esc were pressed.
        if (links.empty()) return -1;
        if (keyboard_.KeyIsExtended) {
            int step = 0;
            if (key == console::scan::kUp || key == console::scan::kLeft)
                step = static_cast<int>(links.size()) - 1;
            if (key == console::scan::kDown || key == console::scan::kRight) step = 1;
            // Other extended keys are ignored, and so are plain keys other than Esc, Enter and L.
            if (step == 0) continue;
            PaintChoice(links[static_cast<std::size_t>(chosen)], false);
            chosen = (chosen + step) % static_cast<int>(links.size());
            PaintChoice(links[static_cast<std::size_t>(chosen)], true);
            continue;
        }
        if (key == console::kKeyEsc) return -1;
        if (key == console::kKeyEnter || key == 'L') return chosen;
    }
}

void SectionLinks::PaintPrompt() {
    // The long prompt is used when it fits in the screen's columns; otherwise the short one is
    // used.
    const bool narrow = kPickPrompt.size() > static_cast<std::size_t>(video_.display().Columns());
    video_.PutText(1, view_.StatusRow(), PickPromptAttr(video_.IsColourScreen()),
                   narrow ? kNarrowPickPrompt : kPickPrompt);
}

// The chosen link in the pick list's bar; the others as the page has them.
void SectionLinks::PaintChoice(const ShownLink& link, bool chosen) {
    const int row = link.row;
    if (!chosen) {
        // Redrawing the whole row from the page takes the highlight off this link and off any
        // other link on that row.
        page_.DrawScreenRow(row);
        return;
    }
    const std::uint8_t attr = ChosenLinkAttr(video_.IsColourScreen());
    // Only the attribute changes, one cell at a time, so the link's text stays as drawn. Cells
    // with column 0 are skipped.
    for (int column : link.columns)
        if (column != 0) video_.PutAttrRun(column, row, attr, 1);
}

void SectionLinks::Follow(const ShownLink& link) {
    // The history holds at most kLinkHistoryDepth places and drops the oldest first.
    if (history_.size() == kLinkHistoryDepth) history_.pop_front();
    history_.push_back({view_.topLine, view_.topRow, view_.hOffset});
    view_.SetTop(image_.sectionStarts(link.section));
    // The sideways offset is reset so the section's start shows from its left edge.
    view_.hOffset = 0;
    page_.DrawPage();
}

void SectionLinks::GoBack() {
    if (history_.empty()) return;
    const Place place = history_.back();
    history_.pop_back();
    // The saved top line is held within the image's line count.
    view_.SetTop(std::min(place.topLine, image_.lineCount()));
    view_.topRow = place.topRow;
    view_.hOffset = place.hOffset;
    page_.DrawPage();
}

}  // namespace tome::viewer
