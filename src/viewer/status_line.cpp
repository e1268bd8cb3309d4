#include "viewer/status_line.h"

#include <algorithm>

#include "console/text.h"
#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace tome::viewer {

namespace {

constexpr int kStandardWidth = platform::kScreenColumns;

// Title bar: the document title padded to all but the key hint's width,
// then the key hint.
constexpr int kHintWidth = 16;
constexpr std::string_view kHintWithMenu = " <I>nfo, <M>enu ";
constexpr std::string_view kHintInfoOnly = "         <I>nfo ";
constexpr char kSectionMark = 21;  // §

// Status bar pieces.
constexpr std::string_view kCounterLabel = " L: ";
constexpr int kCounterWidth = 10;
constexpr std::string_view kArrowHint = "\x18/\x19, ";
constexpr std::string_view kKeyHints = "PgUp/Dn,Hm,End, <F>ind, <R>epeat, ";
constexpr int kOutputHintWidth = 19;
constexpr std::string_view kQuitHint = " <Q>uit ";

static_assert(kCounterLabel.size() + kCounterWidth + kArrowHint.size() + kKeyHints.size() +
                      kOutputHintWidth + kQuitHint.size() ==
                  kStandardWidth,
              "the status bar fills the row");

// The line number takes 5 columns of the counter field and the per cent 4
// and "%". A manuscript of more lines than 5 digits show gives the counter
// the arrow hint's columns as well: 10 digits, enough for any line.
constexpr int kNumberWidth = 5;
constexpr LineNumber kNarrowCounterLines = 99999;
constexpr int kWideNumberWidth = kNumberWidth + static_cast<int>(kArrowHint.size());
static_assert(kWideNumberWidth >= 10, "the wide counter shows every line number of a large image");

bool WideCounter(LineNumber lines) {
    return lines > kNarrowCounterLines;
}

constexpr std::string_view kMessageLead = "  ";
constexpr std::string_view kMessageTail = ".  Press Esc.  ";

// A row's blanks: a screen may be wider than the 255 of a filled text.
std::string Blanks(int count) {
    return std::string(static_cast<std::size_t>(std::max(count, 0)), ' ');
}

std::string_view OutputHint(std::uint8_t permission) {
    switch (permission) {
        case kPermitPrint:
            return "<P>rint, ";
        case kPermitFile:
            return "<T>o file,";
        case kPermitBoth:
            return "<P>rint, <T>o file,";
        default:
            return "";
    }
}

}  // namespace

TitleBarSpans TitleBarSpansFor(int width) {
    TitleBarSpans spans;
    spans.titleWidth = width - kHintWidth;
    spans.sectionRight = spans.titleWidth;
    // Narrower than the standard screen, the section title's span keeps its
    // share of the row.
    spans.sectionLeft =
        width >= kStandardWidth ? kSectionTitleLeft : width * kSectionTitleLeft / kStandardWidth;
    return spans;
}

std::string TitleBarText(const ManuscriptImage& image, int width) {
    return console::PadRight(image.IsUnicode() ? "" : image.docTitle(),
                             TitleBarSpansFor(width).titleWidth) +
           std::string(image.sectionCount() != 0 ? kHintWithMenu : kHintInfoOnly);
}

// The counter keeps its column; the hints end in the last one. A narrower
// row leaves out the key hints, then the output hint.
std::string StatusBarText(const ManuscriptImage& image, int width) {
    std::string text(kCounterLabel);
    text.append(kCounterWidth, ' ');
    if (WideCounter(image.lineCount()))
        text.append(kArrowHint.size(), ' ');
    else
        text += kArrowHint;
    std::string hints(kKeyHints);
    hints += console::PadRight(OutputHint(image.outputPermission()), kOutputHintWidth);
    if (text.size() + hints.size() + kQuitHint.size() > static_cast<std::size_t>(width))
        hints = console::TrimRight(OutputHint(image.outputPermission()));
    if (text.size() + hints.size() + kQuitHint.size() > static_cast<std::size_t>(width))
        hints.clear();
    hints += kQuitHint;
    if (text.size() + hints.size() < static_cast<std::size_t>(width))
        text.append(static_cast<std::size_t>(width) - text.size() - hints.size(), ' ');
    return text + hints;
}

namespace {

// `n` right-aligned in `width` columns (at most kMaxAligned). The counter is
// written on every key that moves the text: its digits are made from the
// right, the padding in front of them, and appended at once, in a few
// instructions and no table.
constexpr int kMaxAligned = 32;
void AppendRightAligned(std::string& out, long long n, int width) {
    char text[kMaxAligned];
    char* const end = text + kMaxAligned;
    char* at = end;
    auto magnitude = static_cast<unsigned long long>(n);
    if (n < 0) magnitude = 0 - magnitude;
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0) *--at = '-';
    while (end - at < width && at > text) *--at = ' ';
    out.append(at, end);
}

}  // namespace

std::string LineCounterText(LineNumber last, LineNumber lines) {
    // Rounded to the nearest whole per cent, halves up, in exact arithmetic:
    // in binary floating point 23 of 40 lines would come out as 57.4999...
    const long long percent = (200LL * last + lines) / (2LL * lines);
    std::string counter;
    AppendRightAligned(counter, static_cast<long long>(last),
                       WideCounter(lines) ? kWideNumberWidth : kNumberWidth);
    AppendRightAligned(counter, percent, 4);
    counter += '%';
    return counter;
}

std::string SectionIndicatorText(const ManuscriptImage& image, LineNumber i) {
    std::string title;
    if (image.IsUnicode())
        text::AppendUtf8(title, text::Cp437ToUnicode(kSectionMark));
    else
        title += kSectionMark;
    title += '-';
    // Up to the standard image's sections the titles were padded to one width at
    // start-up; beyond, they are trimmed here.
    if (image.sectionCount() <= kMaxSectionTitles)
        title += image.sectionTitles(i);
    else
        title += console::TrimRight(image.sectionTitles(i));
    return title;
}

void PutCentredUtf8(console::Video& video, int left, int right, int row, std::uint8_t attr,
                    std::string_view text) {
    const int col = console::CentredColumn(left, right, text::TextColumns(text));
    video.PutUtf8(col, row, attr, text, right - col + 1);
}

void StatusLine::DrawBars() {
    message_stands_ = false;
    const int width = display_.Columns();
    video_.PutText(1, kTitleRow, colours_.BarAttr, TitleBarText(image_, width));
    if (image_.IsUnicode())
        video_.PutUtf8(1, kTitleRow, colours_.BarAttr, image_.docTitle(),
                       TitleBarSpansFor(width).titleWidth);
    PutCentred(1, width, view_.StatusRow(), colours_.BarAttr, StatusBarText(image_, width));
    UpdateIndicators();
}

void StatusLine::UpdateIndicators() {
    const LineNumber lines = image_.lineCount();
    const LineNumber last = std::min(view_.BottomLine(), lines);
    if (!message_stands_)
        video_.PutText(kCounterColumn, view_.StatusRow(), colours_.BarAttr,
                       LineCounterText(last, lines));

    const LineNumber count = image_.sectionCount();
    if (count == 0) return;
    const LineNumber in_view = SectionOfLine(image_, view_.topLine);
    const TitleBarSpans spans = TitleBarSpansFor(display_.Columns());
    const int left = spans.sectionLeft, right = spans.sectionRight;
    // Titles of every width: the span is cleared for each, and one wider
    // than a narrowed span is cut at its end.
    const bool standard = right - left == kSectionTitleRight - kSectionTitleLeft;
    if (count > kMaxSectionTitles || image_.IsUnicode() || !standard)
        video_.PutText(left, kTitleRow, colours_.BarAttr, Blanks(right - left + 1));
    std::string title = SectionIndicatorText(image_, in_view);
    if (image_.IsUnicode()) {
        PutCentredUtf8(video_, left, right, kTitleRow, colours_.BarAttr, title);
    } else {
        if (!standard && title.size() > static_cast<std::size_t>(right - left + 1))
            title.resize(static_cast<std::size_t>(right - left + 1));
        PutCentred(left, right, kTitleRow, colours_.BarAttr, title);
    }
}

// In a Unicode manual a message may hold a typed name in UTF-8, cut on
// whole characters.
std::string MessageLine(std::string_view text, bool utf8, int width) {
    std::string line(kMessageLead);
    line += text.substr(0, utf8 ? text::CutToColumns(text, kMaxMessageLength) : kMaxMessageLength);
    line += kMessageTail;
    if (utf8)
        line.resize(text::CutToColumns(line, width));
    else if (line.size() > static_cast<std::size_t>(width))
        line.resize(static_cast<std::size_t>(width));
    return line;
}

void StatusLine::ShowMessage(std::string_view text) {
    const bool utf8 = image_.IsUnicode();
    const int width = display_.Columns();
    const std::string line = MessageLine(text, utf8, width);
    auto show = [&] {
        if (utf8)
            video_.PutUtf8(1, view_.StatusRow(), colours_.MessageAttr, line, width);
        else
            video_.PutText(1, view_.StatusRow(), colours_.MessageAttr, line);
        return true;
    };
    show();
    const console::Keyboard::Layer message(keyboard_, show);
    for (;;) {
        const std::uint8_t key = keyboard_.GetKey();
        if (!keyboard_.KeyIsExtended && key == console::kKeyEsc) break;
    }
    DrawBars();
}

void StatusLine::ShowStandingMessage(std::string_view text, int fore, int back) {
    ClearStatusRow();
    video_.WriteCentred(1, display_.Columns(), view_.StatusRow(), fore, back, text);
    message_stands_ = true;
}

void StatusLine::DropStandingMessage() {
    if (message_stands_) DrawBars();
}

console::TextCoding TypedTextCoding(const ManuscriptImage& image) {
    return image.IsUnicode() ? console::TextCoding::kUtf8 : console::TextCoding::kCp437;
}

std::optional<std::string> StatusLine::StatusPrompt(std::string_view prompt,
                                                    std::string_view default_text,
                                                    console::TextCoding coding) {
    display_.SetTextAttr(colours_.MessageAttr);
    std::string answer(default_text);
    std::string shown_prompt = " ";
    shown_prompt += prompt;
    std::uint8_t exit_key = 0;
    const int room = display_.Columns() - 1 - static_cast<int>(shown_prompt.size());
    keyboard_.EditField(1, view_.StatusRow(), std::clamp(room, 1, kPromptFieldLength), shown_prompt,
                        answer, exit_key, kMaxPromptText, coding);
    regions_.HideCursor();
    regions_.MoveTo(1, 1);
    UseNormalAttr();
    DrawBars();
    if (exit_key == console::kKeyEsc) return std::nullopt;
    return answer;
}

std::uint8_t StatusLine::AskQuestion(const Question& q) {
    auto ask = [&] {
        const int row = view_.StatusRow(), width = display_.Columns();
        const bool narrow =
            !q.narrowText.empty() && q.text.size() > static_cast<std::size_t>(width);
        if (q.blankRow) video_.PutText(1, row, q.attr, Blanks(width));
        display_.SetTextAttr(q.attr);
        regions_.MoveTo(1, row);
        PutAtCursor(narrow ? q.narrowText : q.text);
        regions_.MoveTo(regions_.CursorCol() - q.answerBack, row);
        regions_.ShowCursor();
    };
    ask();
    const console::Keyboard::Layer question(keyboard_, [&] {
        ask();
        return true;
    });
    std::uint8_t answer;
    for (;;) {
        answer = text::UpperCaseKey(keyboard_.GetKey());
        const bool extended = keyboard_.KeyIsExtended;
        if (extended && !q.extendedKeysAnswer) continue;
        if (q.answers.find(static_cast<char>(answer)) != std::string_view::npos) break;
    }
    regions_.HideCursor();
    UseNormalAttr();
    DrawBars();
    return answer;
}

void StatusLine::ClearStatusRow() {
    video_.PutText(1, view_.StatusRow(), colours_.NormalAttr, Blanks(display_.Columns()));
}

void StatusLine::UseNormalAttr() {
    display_.SetTextAttr(colours_.NormalAttr);
}

void StatusLine::PutAtCursor(std::string_view text) {
    const int col = regions_.CursorCol(), row = regions_.CursorRow();
    video_.PutText(col, row, display_.TextAttr(), text);
    regions_.MoveTo(col + static_cast<int>(text.size()), row);
}

void StatusLine::PutCentred(int left, int right, int row, std::uint8_t attr,
                            std::string_view text) {
    video_.PutText(console::CentredColumn(left, right, static_cast<int>(text.size())), row, attr,
                   text);
}

}  // namespace tome::viewer
