// The cells of a display row as the Windows console takes them: one UTF-16
// unit for each cell, a wide character in two cells as the console at hand
// takes two-cell characters. What one unit cannot hold falls back: marks on
// a letter leave the letter composed with those that compose with it, a
// character beyond the first plane (most
// emoji) shows as the code page 437 stand-ins of its cells.
//
// Kept free of the Windows headers, so that it is tested on every host.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace tome::platform {

struct ConsoleChar {
    enum Half : std::uint8_t { kWhole, kLeading, kTrailing };
    char16_t ch = u' ';
    Half half = kWhole;
    bool operator==(const ConsoleChar&) const = default;
};

// How a console takes a two-cell character.
enum class TwoCells {
    // The character in both cells, the first marked leading, the second
    // trailing: the Windows console since its virtual terminal mode.
    kLeadingTrailing,
    // The character, then a zero width space: a console that sends each
    // cell on to a terminal as it stands (wine's).
    kCharacterThenZeroWidth,
    // None: the code page 437 stand-ins, one cell each.
    kStandIns,
};

// The row's kScreenColumns cells (row from 1) into `chars`.
void RowConsoleChars(const Display& display, int row, TwoCells two_cells, ConsoleChar* chars);

}  // namespace tome::platform
