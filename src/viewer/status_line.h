// The title bar, the status bar with its indicators, and the services that
// borrow the status row for messages, questions and one-line prompts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/video.h"
#include "platform/services.h"
#include "viewer/colours.h"
#include "viewer/image.h"
#include "viewer/page.h"

namespace tome::viewer {

// The status-row prompt's input field, in characters.
constexpr int kPromptFieldLength = 37;
constexpr int kMaxMessageLength = 80;

// The title bar and the status bar as DrawBars writes them, before the
// indicators.
std::string TitleBarText(const ManuscriptImage& image);
std::string StatusBarText(const ManuscriptImage& image);
// The line counter: the last line shown and its percentage of the lines.
std::string LineCounterText(int last, int lines);
// The section title of the title bar for section i, before centring.
std::string SectionIndicatorText(const ManuscriptImage& image, int i);
// Where the indicators stand.
constexpr int kCounterColumn = 4;
constexpr int kSectionTitleLeft = 23, kSectionTitleRight = 64;

class StatusLine {
  public:
    StatusLine(platform::Display& display, console::Video& video, console::Regions& regions,
               console::Keyboard& keyboard, const ManuscriptImage& image, const Colours& colours,
               const ViewState& view)
        : display_(display),
          video_(video),
          regions_(regions),
          keyboard_(keyboard),
          image_(image),
          colours_(colours),
          view_(view) {}

    // Both bars, whole, then the indicators.
    void DrawBars();
    // The line counter on the status bar and the section title on the title bar.
    void UpdateIndicators();
    // A failure report on the status row; waits for Esc, then redraws the bars.
    void ShowMessage(std::string_view text);
    // Asks for a text on the status row, starting from default_text. The
    // answer is the edited text whatever key ended the edit; PromptExitKey
    // tells which (27 for Esc).
    std::string StatusPrompt(std::string_view prompt, std::string_view default_text);
    void ClearStatusRow();
    void UseNormalAttr();
    // Writes text at the console's output position in its current attribute
    // and moves the position behind it.
    void PutAtCursor(std::string_view text);
    // Writes text centred between two columns; a text as wide as the span or
    // wider starts at the left column.
    void PutCentred(int left, int right, int row, std::uint8_t attr, std::string_view text);

    // How the last status-row question or prompt ended.
    std::uint8_t PromptExitKey = 0;

  private:
    platform::Display& display_;
    console::Video& video_;
    console::Regions& regions_;
    console::Keyboard& keyboard_;
    const ManuscriptImage& image_;
    const Colours& colours_;
    const ViewState& view_;
};

}  // namespace tome::viewer
