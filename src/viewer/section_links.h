// Links between sections: L picks one of the links on the screen and
// follows it, Backspace goes back to where the last one was followed from.
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/video.h"
#include "viewer/draw_line.h"
#include "viewer/image.h"
#include "viewer/page.h"
#include "viewer/status_line.h"

namespace tome::viewer {

// The places a reader can go back to; the oldest is let go beyond them.
constexpr std::size_t kLinkHistoryDepth = 100;

// The pick list's question on the status row and its look, the chosen
// link's look, and what L says on a screen without links.
constexpr std::string_view kPickPrompt =
    " Select a link with the arrow keys, Press Enter or L to follow it, or Esc ";
constexpr std::string_view kNoLinks = "No link to a section on this screen";
std::uint8_t PickPromptAttr(bool colour_screen);
std::uint8_t ChosenLinkAttr(bool colour_screen);

// A link as it shows: its line and the columns its characters take on the
// screen (a column 0 where one does not show).
struct ShownLink {
    LineNumber line = 0;
    LineNumber section = 0;
    std::vector<int> columns;
};

class SectionLinks {
  public:
    SectionLinks(const ManuscriptImage& image, console::Video& video, console::Keyboard& keyboard,
                 LineDrawer& drawer, Page& page, StatusLine& status, ViewState& view)
        : image_(image),
          video_(video),
          keyboard_(keyboard),
          drawer_(drawer),
          page_(page),
          status_(status),
          view_(view) {}

    // L: the one link on the screen is followed at once; with several a
    // pick list on the status row chooses one.
    void PickSectionLink();
    // Backspace: the line and sideways offset the last link was followed
    // from, if any.
    void GoBack();
    // The section links that show on the screen, in the order of their lines
    // and places.
    std::vector<ShownLink> LinksShown();
    std::size_t HistorySize() const { return history_.size(); }

  private:
    struct Place {
        LineNumber topLine;
        std::uint8_t hOffset;
    };

    // The link chosen, or none after Esc.
    int ChooseLink(std::vector<ShownLink>& links);
    void PaintPrompt();
    void PaintChoice(const ShownLink& link, bool chosen);
    void Follow(const ShownLink& link);

    const ManuscriptImage& image_;
    console::Video& video_;
    console::Keyboard& keyboard_;
    LineDrawer& drawer_;
    Page& page_;
    StatusLine& status_;
    ViewState& view_;
    std::deque<Place> history_;
};

}  // namespace tome::viewer
