// The cells of a display row as the Windows console takes them.
#include "platform/windows/console_cells.h"

#include <gtest/gtest.h>

#include "platform/headless/platform.h"

namespace tome::platform {
namespace {

// Columns 1 to 8 as units, a leading cell marked '<' after it, a trailing '>'.
std::u16string Units(const Display& display, TwoCells two_cells) {
    ConsoleChar chars[kScreenColumns];
    RowConsoleChars(display, 1, two_cells, chars);
    std::u16string units;
    for (int i = 0; i < 8; ++i) {
        units += chars[i].ch;
        if (chars[i].half == ConsoleChar::kLeading) units += u'<';
        if (chars[i].half == ConsoleChar::kTrailing) units += u'>';
    }
    return units;
}

TEST(ConsoleCells, TwoCellCharactersAsEachConsoleTakesThemAndFallBacks) {
    HeadlessPlatform host;
    Display& display = host.display;
    display.WriteText("\x82");                     // é, a byte of code page 437
    display.PutCluster(2, 1, "\u0416", 0x07);      // Ж
    display.PutCluster(3, 1, "e\u0301", 0x07);     // marks on a letter: the letter
    display.PutCluster(4, 1, "\u65E5", 0x07);      // 日, wide
    display.PutCluster(6, 1, "\U0001F600", 0x07);  // beyond the first plane: stand-ins
    display.PutCluster(8, 1, "x", 0x07);
    const struct {
        TwoCells two_cells;
        std::u16string units;
    } cases[] = {
        {TwoCells::kLeadingTrailing, u"\u00E9\u0416e\u65E5<\u65E5>\u25A0 x"},
        {TwoCells::kCharacterThenZeroWidth, u"\u00E9\u0416e\u65E5\u200B\u25A0 x"},
        {TwoCells::kStandIns, u"\u00E9\u0416e\u25A0 \u25A0 x"},
    };
    for (const auto& c : cases) EXPECT_EQ(Units(display, c.two_cells), c.units);
}

}  // namespace
}  // namespace tome::platform
