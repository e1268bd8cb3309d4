// P: the chosen lines printed with a page number on every page, highlights
// as the printer's bold, italic and underline, for a PCL laser printer or an
// ESC/P dot matrix printer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/code_page.h"
#include "output/output_line.h"
#include "output/output_range.h"
#include "platform/printer.h"
#include "platform/services.h"
#include "viewer/flow_view.h"

namespace tome::output {

enum class PrinterKind { kHp, kEpson };

// The printer's control strings for one kind.
struct PrinterCodes {
    std::string boldOn, boldOff, italicOn, italicOff, underlineOn, underlineOff;
    std::string pageLength;  // the number goes in before its last byte (HP) or after it
};

PrinterCodes CodesFor(PrinterKind kind);
// The page length command for a length, as the kind takes it.
std::string PageLengthCode(PrinterKind kind, const PrinterCodes& codes, int length);

constexpr int kDefaultPageLength = 66;
constexpr int kPageTopLines = 6;
// A page holds PageLength - 12 manuscript lines.
constexpr int kPageFrameLines = 12;
// The columns of a printed line: flowing text is laid out to them.
constexpr int kPageColumns = 80;

class Printing {
  public:
    Printing(const OutputContext& context, platform::Printer& printer, platform::Clock& clock)
        : context_(context),
          printer_(printer),
          clock_(clock),
          pageDecoder_(context.image),
          pageLayout_(context.image, pageDecoder_) {
        pageLayout_.SetCap(0);
        pageLayout_.UseColumns(kPageColumns);
    }

    void PrintCommand();
    // A yes/no question on the status row; Enter keeps the answer as it was.
    // `narrow`: the question's short form, where the status row is narrower.
    void AskYesNo(std::string_view question, bool& answer, std::string_view narrow = {});

    // Kept for the whole run: the defaults of the next questions.
    bool AltLineChars = false;
    bool ContinueAnswer = true;

  private:
    bool AskPrinterKind();
    std::optional<viewer::LineRange> AskRangeAndLength();
    void PrintRange(const viewer::LineRange& range);
    // The page's end and the next page's top where the page is full; false
    // when the print stops there.
    bool EndFullPage();
    // One printed line of `kind` from manuscript line `line`; false when the
    // print stops.
    bool PrintLine(std::string_view text, OutputKind kind, viewer::LineNumber line);
    bool WaitForPrinter(std::size_t most);
    platform::PrintOutcome FinishJob(bool printed);
    bool PrintChar(std::uint8_t c, int line);
    void PlaceInCodePage();
    bool PageBreak();
    bool NextPage();
    void PrintPageTop();
    void ShowPrintingBanner();
    void Send(std::string_view bytes) {
        if (!printer_.Write(bytes)) writeFailed_ = true;
    }

    OutputContext context_;
    platform::Printer& printer_;
    platform::Clock& clock_;

    PrinterKind kind_ = PrinterKind::kEpson;
    PrinterCodes codes_;
    int PageLength = kDefaultPageLength;
    bool PauseEachPage = false;
    viewer::LineNumber pageNumber_ = 1;  // as many as there are lines
    int linesOnPage_ = 0;
    std::string text_, placed_text_;
    // In a Unicode manual's placed line, where its page-break marks stood.
    std::vector<std::size_t> breaks_;
    Placements placed_;       // of a Unicode manual's characters, in this print
    bool cancelled_ = false;  // Esc during the print
    bool writeFailed_ = false;
    viewer::LineDecoder pageDecoder_;
    viewer::FlowView pageLayout_;  // flowing text at the page's width
    std::vector<std::string> rows_;
};

// What the user is told when a print did not reach the printer; empty when
// it did (or may still: a command that goes on by itself).
std::string_view PrintFailure(platform::PrintOutcome outcome);

}  // namespace tome::output
