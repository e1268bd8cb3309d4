// A screen of text on the terminal host, for the platform figures: it shows
// a title row, 23 rows of text and a status row, then waits for keys:
//   f  new text on every row (a full repaint)
//   r  new text on one row
//   s  the text moves up by a line, as the text view scrolls
//   q  the end
#include <string>

#include "platform/terminal/platform.h"

namespace {

using tome::platform::Display;

constexpr int kColumns = tome::platform::kScreenColumns;
constexpr std::uint8_t kTextAttr = 0x1E, kBarAttr = 0x70;

// Line `n` of an endless text, 80 characters wide.
std::string TextLine(int n) {
    static const std::string kWords =
        "the quick brown fox jumps over the lazy dog while a manual of the terminal "
        "explains every key and colour of its screen to the patient reader ";
    std::string line = std::to_string(n) + ": ";
    for (std::size_t i = static_cast<std::size_t>(n) * 7; line.size() < kColumns; ++i)
        line += kWords[i % kWords.size()];
    return line.substr(0, kColumns);
}

// Straight into the cells, as the text view draws.
void WriteRow(Display& host, int row, std::uint8_t attr, const std::string& text) {
    std::uint8_t* cells = host.VideoMemory() + (row - 1) * tome::platform::kRowBytes;
    for (int col = 0; col < kColumns; ++col) {
        cells[col * 2] =
            static_cast<std::uint8_t>(col < static_cast<int>(text.size()) ? text[col] : ' ');
        cells[col * 2 + 1] = attr;
    }
}

}  // namespace

int main() {
    auto terminal = tome::platform::TerminalPlatform::Open();
    const tome::platform::Services services = terminal->services();
    Display* host = &services.display;
    const int rows = host->Rows();
    int top = 1;  // the text line on the first text row
    auto draw_text = [&] {
        for (int row = 2; row < rows; ++row)
            WriteRow(*host, row, kTextAttr, TextLine(top + row - 2));
    };
    WriteRow(*host, 1, kBarAttr, " A screen of text");
    WriteRow(*host, rows, kBarAttr, " f full repaint   r one row   s scroll   q quit");
    draw_text();
    for (int change = 1;; ++change) {
        const std::uint8_t key = services.keys.ReadKey();
        if (key == 'q') break;
        if (key == 'f') {
            top += rows - 2;
            draw_text();
        } else if (key == 'r') {
            WriteRow(*host, rows / 2, kTextAttr, TextLine(1000 + change));
        } else if (key == 's') {
            // The text view's way: delete the top line of the text area, then
            // draw the new bottom line.
            host->SetWindow(1, 2, kColumns, rows - 1);
            host->GotoXY(1, 1);
            host->DelLine();
            ++top;
            WriteRow(*host, rows - 1, kTextAttr, TextLine(top + rows - 3));
        }
    }
    services.exit.Halt(0);
}
