// The rules every host applies the same way: the no-colour wish, the
// screen's rows for a terminal or console of a given size, the smallest
// size the screen is shown on and the notice in its place below that, the
// end on an uncaught exception, and the screen's rows printed as lines
// while a child program has the terminal or console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/services.h"

namespace tome::platform {

// The smallest terminal or console the screen is shown on: 80 columns (40
// where the screen follows the width) of this many rows.
inline constexpr int kMinRows = 24;

// The screen's rows on a terminal or console of `rows` (24 to 255).
int ScreenRowsFor(int rows);

// NO_COLOR set and not empty: the monochrome adapter, whatever the colours.
bool NoColourWanted();

// What is shown in place of the screen on a terminal of `columns` x `rows`
// too small for it (narrower than `least_columns` or shorter than kMinRows),
// in lines at most `columns` wide; `utf8`: the terminal shows a
// multiplication sign.
std::vector<std::string> SizeNotice(std::string_view program, int least_columns, int columns,
                                    int rows, bool utf8);

// On std::terminate (an uncaught exception) the exit chain still runs, once,
// then `give_back_in_haste` puts the user's screen back whatever state the
// program is in, then the usual report and abort. Undone by
// StopEndingOnTerminate when the host goes.
void EndOnTerminate(ExitChain& exit, void (*give_back_in_haste)());
void StopEndingOnTerminate();

// The screen's rows as last printed while a child program has the terminal
// or console, so that only rows that change are printed again.
class LentRows {
  public:
    struct Row {
        int number;              // from 1
        std::string text;        // the row's characters, code page 437 (Display::CellText
                                 // has those that show clusters)
        std::size_t first, end;  // its characters other than blanks; first == end: none
        std::uint8_t attribute;  // of the character at `first`
    };

    // Nothing printed yet: every row that holds text counts as changed.
    void ForgetPrinted(const Display& display);
    // The rows as the display holds them now count as printed.
    void TakeAsPrinted(const Display& display);
    void Clear() {
        cells_.clear();
        clusters_.clear();
    }

    // The rows up to `last_row` that changed since last printed, counted as
    // printed from now on. After a resize, rows gone are forgotten and new
    // ones were blank.
    std::vector<Row> TakeChanged(const Display& display, int last_row);

  private:
    std::vector<std::uint8_t> cells_;
    std::vector<std::string> clusters_;  // by row: its UTF-8 where it held clusters, else empty
};

}  // namespace tome::platform
