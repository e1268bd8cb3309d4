// The title bar, the status bar with its indicators, and the services that
// borrow the status row for messages, questions and one-line prompts.
#pragma once

#include <cstdint>
#include <optional>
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

// The status-row prompt's input field, in cells; the text in it may be
// longer (a file name, a search text) and scrolls.
constexpr int kPromptFieldLength = 37;
constexpr int kMaxPromptText = 80;
constexpr int kMaxMessageLength = 80;

// A message as ShowMessage writes it from column 1 of the status row, cut
// to the screen's width (in whole characters of UTF-8 text).
std::string MessageLine(std::string_view text, bool utf8);

// A question with one-letter answers on the status row.
struct Question {
    // Written from column 1; it ends with the default answer and a blank or two.
    std::string_view text;
    // The ordinary keys that answer it, letters in capitals.
    std::string_view answers;
    std::uint8_t attr;
    // From behind the text back onto the default answer, in columns.
    int answerBack = 2;
    // The whole row blanked in attr first.
    bool blankRow = false;
    // Extended keys answer too, by their code alone.
    bool extendedKeysAnswer = false;
};

// The title bar and the status bar as DrawBars writes them, before the
// indicators. A Unicode manual's title bar is written without its title,
// which is put in UTF-8 over the blanks.
std::string TitleBarText(const ManuscriptImage& image);
std::string StatusBarText(const ManuscriptImage& image);
// The line counter: the last line shown and its percentage of the lines.
std::string LineCounterText(LineNumber last, LineNumber lines);
// The section title of the title bar for section i, before centring.
std::string SectionIndicatorText(const ManuscriptImage& image, LineNumber i);
// UTF-8 text centred between two columns by the columns it takes; a text as
// wide as the span or wider starts at the left column and is cut on a whole
// character at the right one.
void PutCentredUtf8(console::Video& video, int left, int right, int row, std::uint8_t attr,
                    std::string_view text);
// How text typed at a prompt is held for a manual: in UTF-8 for a Unicode
// image, so that any character can be typed, else in code page 437.
console::TextCoding TypedTextCoding(const ManuscriptImage& image);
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
    // A message centred on the status row in fore on back that stands until
    // the next key of the text view; the line counter leaves it alone.
    void ShowStandingMessage(std::string_view text, int fore, int back);
    // The bars drawn again, if a message stands on the status row.
    void DropStandingMessage();
    // Asks for a text on the status row, starting from default_text: the
    // edited text, or nothing when the prompt was left with Esc.
    std::optional<std::string> StatusPrompt(
        std::string_view prompt, std::string_view default_text,
        console::TextCoding coding = console::TextCoding::kCp437);
    // Puts the question up, the cursor on its default answer, and waits for
    // one of its answers, which it gives in capitals; after a change of
    // screen size the question is put up again. Then the cursor is hidden
    // and the bars are drawn again.
    std::uint8_t AskQuestion(const Question& question);
    void ClearStatusRow();
    void UseNormalAttr();
    // Writes text at the console's output position in its current attribute
    // and moves the position behind it.
    void PutAtCursor(std::string_view text);
    // Writes text centred between two columns; a text as wide as the span or
    // wider starts at the left column.
    void PutCentred(int left, int right, int row, std::uint8_t attr, std::string_view text);

  private:
    platform::Display& display_;
    console::Video& video_;
    console::Regions& regions_;
    console::Keyboard& keyboard_;
    const ManuscriptImage& image_;
    const Colours& colours_;
    const ViewState& view_;
    bool message_stands_ = false;
};

}  // namespace tome::viewer
