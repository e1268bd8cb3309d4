#include "output/printing.h"

#include <algorithm>
#include <cstdio>

#include "console/text.h"
#include "output/code_page.h"
#include "output/output_line.h"
#include "output/output_range.h"

namespace tome::output {

namespace {

constexpr std::string_view kNotReady = "Printer not ready";
constexpr std::string_view kKindQuestion =
    " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ";
constexpr std::string_view kNarrowKindQuestion = " <H>P laser or <E>pson ? E ";
constexpr std::string_view kLengthPrompt = "Printing page length: ";
constexpr std::string_view kPauseQuestion = "Pause after each page";
constexpr std::string_view kAltQuestion = "Use alternative line drawing characters";
constexpr std::string_view kNarrowAltQuestion = "Other line drawing characters";
constexpr std::string_view kContinueQuestion = "Continue with next page";
constexpr std::string_view kBanner = "  PRINTING (press Esc to cancel)  ";
constexpr int kBannerFore = 14, kBannerBack = 1;
constexpr std::size_t kMaxLengthAnswer = 8;
constexpr int kMinPageLength = 13, kMaxPageLength = 199;
constexpr int kPageNumberWidth = 73;
constexpr int kHpPageEndLines = 6;

constexpr char kFormFeed = viewer::kFormFeed;

// The printer is waited for (the screen up to date, Esc read) once it holds
// back more than this; the waits are short so that Esc acts at once.
constexpr std::size_t kPrinterBacklog = 4096;
constexpr int kPrinterWaitMs = 50;
// How long a printing command may take to end after its print; then it
// finishes by itself.
constexpr int kCommandEndMs = 5000;

// Decimal text to a 16-bit number, as the run-time's conversion takes it:
// an optional sign and digits, nothing else. False when it is not a number.
bool ParseNumber(std::string_view text, int& value) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
    if (i == text.size()) return false;
    long n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        n = n * 10 + (text[i] - '0');
        if (n > 32768) return false;
    }
    n = negative ? -n : n;
    if (n > 32767) return false;
    value = static_cast<int>(n);
    return true;
}

// The plain characters that stand for line-drawing ones, or 0.
char AltLineChar(std::uint8_t c) {
    switch (c) {
        case 196:
        case 205:
            return '-';
        case 179:
        case 186:
            return '|';
        case 191:
        case 187:
        case 218:
        case 201:
        case 192:
        case 200:
        case 217:
        case 188:
        case 197:
        case 206:
        case 204:
        case 185:
        case 195:
        case 180:
            return '+';
        default:
            return 0;
    }
}

}  // namespace

PrinterCodes CodesFor(PrinterKind kind) {
    if (kind == PrinterKind::kHp)
        return {"\x1b(s5B", "\x1b(s0B", "\x1b(s1S", "\x1b(s0S", "\x1b&dD", "\x1b&d@", "\x1b&lP"};
    return {
        "\x1b"
        "E",
        "\x1b"
        "F",
        "\x1b"
        "4",
        "\x1b"
        "5",
        std::string("\x1b-\x01", 3),
        std::string("\x1b-\x00", 3),
        "\x1b"
        "C"};
}

std::string PageLengthCode(PrinterKind kind, const PrinterCodes& codes, int length) {
    std::string code = codes.pageLength;
    if (kind == PrinterKind::kHp)
        code.insert(code.size() - 1, std::to_string(length));
    else
        code += static_cast<char>(length);
    return code;
}

void Printing::PrintCommand() {
    const OutputContext& v = context_;
    PauseEachPage = false;
    if (!printer_.PrinterReady()) {
        v.display.Bell();
        v.status.ShowMessage(kNotReady);
        v.status.DrawBars();
        return;
    }
    cancelled_ = writeFailed_ = false;
    placed_ = {};
    bool printed = false;
    std::optional<viewer::LineRange> range;
    if (AskPrinterKind()) range = AskRangeAndLength();
    if (range) {
        v.status.DrawBars();
        AskYesNo(kPauseQuestion, PauseEachPage);
        AskYesNo(kAltQuestion, AltLineChars, kNarrowAltQuestion);
        PrintRange(*range);
        printed = true;
    }
    const std::string_view failure = PrintFailure(FinishJob(printed));
    v.status.DrawBars();
    if (printed && !cancelled_ && !failure.empty()) v.status.ShowMessage(failure);
}

std::string_view PrintFailure(platform::PrintOutcome outcome) {
    switch (outcome) {
        case platform::PrintOutcome::kWriteFailed:
            return "Printer write error";
        case platform::PrintOutcome::kCommandNotFound:
            return "Printer command not found";
        case platform::PrintOutcome::kCommandCannotRun:
            return "Printer command cannot run";
        default:
            return "";
    }
}

// Waits while the printer holds back more than `most` bytes, with the
// banner up and Esc read; false after Esc.
bool Printing::WaitForPrinter(std::size_t most) {
    while (!cancelled_ && printer_.Held() > most) {
        if (context_.keyboard.EscWaiting([this] { ShowPrintingBanner(); })) {
            cancelled_ = true;
            break;
        }
        context_.display.Present();
        printer_.WaitForPrinter(kPrinterWaitMs);
    }
    return !cancelled_;
}

// What is held back goes out, then a printing command gets a while to end;
// Esc ends either wait. A print that never began is not waited for.
platform::PrintOutcome Printing::FinishJob(bool printed) {
    if (printed && !writeFailed_) WaitForPrinter(0);
    printer_.CloseJob(cancelled_ || !printed);
    platform::Clock& clock = clock_;
    const std::uint64_t end = clock.NowMilliseconds() + kCommandEndMs;
    platform::PrintOutcome outcome = printer_.Outcome();
    while (printed && !cancelled_ && outcome == platform::PrintOutcome::kRunning &&
           clock.NowMilliseconds() < end) {
        if (context_.keyboard.EscWaiting([this] { ShowPrintingBanner(); })) break;
        context_.display.Present();
        printer_.WaitForPrinter(kPrinterWaitMs);
        outcome = printer_.Outcome();
    }
    printer_.EndJob();
    return outcome;
}

bool Printing::AskPrinterKind() {
    const OutputContext& v = context_;
    const std::uint8_t key = v.status.AskQuestion({.text = kKindQuestion,
                                                   .narrowText = kNarrowKindQuestion,
                                                   .answers = "HE\r\x1b",
                                                   .attr = v.colours.MessageAttr});
    if (key == console::kKeyEsc) return false;
    kind_ = key == 'H' ? PrinterKind::kHp : PrinterKind::kEpson;
    codes_ = CodesFor(kind_);
    PageLength = kDefaultPageLength;
    return true;
}

// The range and the page length, asked again until the length is one a page
// can take; a length that is not a number comes back as the default.
std::optional<viewer::LineRange> Printing::AskRangeAndLength() {
    const OutputContext& v = context_;
    for (;;) {
        const std::optional<viewer::LineRange> range = ChooseOutputRange(v);
        if (!range) return std::nullopt;
        std::optional<std::string> answer =
            v.status.StatusPrompt(kLengthPrompt, std::to_string(PageLength));
        if (!answer) return std::nullopt;
        answer->resize(std::min(answer->size(), kMaxLengthAnswer));
        int length = 0;
        if (!ParseNumber(*answer, length)) {
            PageLength = kDefaultPageLength;
            continue;
        }
        PageLength = length;
        if (length >= kMinPageLength && length <= kMaxPageLength) return range;
    }
}

// Stops early after Esc, after N at a page end, or when the printer fails.
void Printing::PrintRange(const viewer::LineRange& range) {
    const OutputContext& v = context_;
    ShowPrintingBanner();
    Send(PageLengthCode(kind_, codes_, PageLength));
    pageNumber_ = 1;
    PrintPageTop();
    linesOnPage_ = 0;
    for (viewer::LineNumber line = range.RangeFirst; line <= range.RangeLast; ++line) {
        if (writeFailed_ || !WaitForPrinter(kPrinterBacklog)) return;
        if (v.keyboard.EscWaiting([this] { ShowPrintingBanner(); })) {
            cancelled_ = true;
            return;
        }
        if (!EndFullPage()) return;
        if (pageLayout_.Flowing() && v.image.FlowOf(line) != 0) {
            const viewer::LineNumber first = line;
            rows_.clear();
            line = pageLayout_.RowsFrom(line, range.RangeLast, rows_) - 1;
            v.image.WalkedTo(std::min(line, range.RangeLast));
            for (const std::string& row : rows_)
                if (!EndFullPage() ||
                    !PrintLine(v.decoder.marginText + row, OutputKind::kText, first))
                    return;
            continue;
        }
        v.image.WalkedTo(line);
        const OutputKind kind = OutputLine(v.decoder, line, BlockGlyphs::kBlank, text_);
        if (kind == OutputKind::kScreenOnly) continue;
        if (!PrintLine(text_, kind, line)) return;
    }
    for (int i = linesOnPage_ + 1; i <= PageLength - kPageTopLines; ++i) Send(kOutputLineEnd);
}

bool Printing::EndFullPage() {
    if (linesOnPage_ != PageLength - kPageFrameLines) return true;
    if (kind_ == PrinterKind::kHp)
        for (int i = 0; i < kHpPageEndLines; ++i) Send(kOutputLineEnd);
    else
        Send(std::string_view(&kFormFeed, 1));
    return NextPage();
}

bool Printing::PrintLine(std::string_view text, OutputKind kind, viewer::LineNumber line) {
    if (text.data() != text_.data()) text_ = text;
    const bool unicode = context_.image.IsUnicode();
    breaks_.clear();
    if (unicode) PlaceInCodePage();
    std::size_t next_break = 0;
    for (std::size_t i = 0; i <= text_.size(); ++i) {
        for (; next_break < breaks_.size() && breaks_[next_break] == i; ++next_break)
            if (!PrintChar(viewer::kPageBreak, static_cast<int>(line))) return false;
        if (i == text_.size()) break;
        const char c = text_[i];
        const auto b = static_cast<std::uint8_t>(c);
        // The tilde of a block line, or any of a Unicode manual's, is a
        // character.
        if ((kind == OutputKind::kBlock || unicode) && b == viewer::kPageBreak)
            Send(std::string_view(&c, 1));
        else if (!PrintChar(b, static_cast<int>(line)))
            return false;
    }
    PrintChar('\r', static_cast<int>(line));
    ++linesOnPage_;
    return true;
}

// False when the user chose not to go on after a page end.
bool Printing::PrintChar(std::uint8_t c, int line) {
    const char alt = AltLineChars ? AltLineChar(c) : 0;
    switch (c) {
        case 6:
            Send(codes_.boldOn);
            break;
        case 5:
            Send(codes_.boldOff);
            break;
        case 16:
            Send(codes_.italicOn);
            break;
        case 17:
            Send(codes_.italicOff);
            break;
        case 3:
            Send(codes_.underlineOn);
            break;
        case 4:
            Send(codes_.underlineOff);
            break;
        case '\r':
            Send(kOutputLineEnd);
            break;
        case viewer::kPageBreak: {
            const viewer::ManuscriptImage& image = context_.image;
            const bool before_first_section =
                image.sectionStartCount() > 0 && line == image.sectionStarts(1) - 1;
            if (before_first_section || linesOnPage_ == 0) break;
            return PageBreak();
        }
        case kFormFeed:
            return PageBreak();
        default:
            if (alt != 0) {
                Send(std::string_view(&alt, 1));
            } else {
                const char ch = static_cast<char>(c);
                Send(std::string_view(&ch, 1));
            }
    }
    return true;
}

// A Unicode manual's line goes to the printer in its code page; the banner
// tells how many characters had to be placed so far.
void Printing::PlaceInCodePage() {
    const Placements before = placed_;
    placed_text_.clear();
    // The page-break marks are no characters: each piece between them is
    // placed, and the marks' places kept.
    const char mark = viewer::PageBreakInText(true);
    for (std::size_t from = 0;;) {
        const std::size_t to = std::min(text_.find(mark, from), text_.size());
        AppendInCodePage(std::string_view(text_).substr(from, to - from), placed_text_, placed_);
        if (to == text_.size()) break;
        breaks_.push_back(placed_text_.size());
        from = to + 1;
    }
    text_.swap(placed_text_);
    if (placed_.folded != before.folded || placed_.replaced != before.replaced)
        ShowPrintingBanner();
}

bool Printing::PageBreak() {
    Send(std::string_view(&kFormFeed, 1));
    return NextPage();
}

// The next page's number and top, after the pause question when it is asked.
bool Printing::NextPage() {
    ++pageNumber_;
    if (PauseEachPage) {
        // The page is out before the question.
        if (!WaitForPrinter(0)) return false;
        AskYesNo(kContinueQuestion, ContinueAnswer);
        if (!ContinueAnswer) return false;
        ShowPrintingBanner();
    }
    PrintPageTop();
    linesOnPage_ = 0;
    return true;
}

void Printing::PrintPageTop() {
    char number[kPageNumberWidth + 2];
    std::snprintf(number, sizeof number, "%*lld.", kPageNumberWidth,
                  static_cast<long long>(pageNumber_));
    Send(number);
    for (int i = 0; i < kPageTopLines; ++i) Send(kOutputLineEnd);
}

void Printing::ShowPrintingBanner() {
    const std::uint8_t attr = console::Video::MakeAttr(kBannerFore, kBannerBack);
    const int row = context_.view.StatusRow();
    context_.video.PutText(1, row, attr, kBanner);
    if (const std::string note = PlacementsNote(placed_); !note.empty())
        context_.video.PutText(static_cast<int>(kBanner.size()) + 1, row, attr, note + "  ");
    context_.display.Present();
}

void Printing::AskYesNo(std::string_view question, bool& answer, std::string_view narrow) {
    const OutputContext& v = context_;
    auto asked = [&](std::string_view words) {
        std::string text = " ";
        text += words;
        text += " ? (Y/N) ";
        text += answer ? "Y " : "N ";
        return text;
    };
    const std::string text = asked(question), narrow_text = narrow.empty() ? "" : asked(narrow);
    const std::uint8_t key = v.status.AskQuestion({.text = text,
                                                   .narrowText = narrow_text,
                                                   .answers = "YN\r",
                                                   .attr = v.colours.MessageAttr});
    if (key != console::kKeyEnter) answer = key == 'Y';
}

}  // namespace tome::output
