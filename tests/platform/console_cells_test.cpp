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
    display.PutCluster(3, 1, "e\u0301", 0x07);     // a letter and a mark: composed
    display.PutCluster(4, 1, "\u65E5", 0x07);      // 日, wide
    display.PutCluster(6, 1, "\U0001F600", 0x07);  // beyond the first plane: stand-ins
    // Marks composed in turn while they compose; the rest left out.
    display.PutCluster(8, 1, "a\u0323\u0302\u0301", 0x07);  // ậ, then an acute
    const struct {
        TwoCells two_cells;
        std::u16string units;
    } cases[] = {
        {TwoCells::kLeadingTrailing, u"\u00E9\u0416\u00E9\u65E5<\u65E5>\u25A0 \u1EAD"},
        {TwoCells::kCharacterThenZeroWidth, u"\u00E9\u0416\u00E9\u65E5\u200B\u25A0 \u1EAD"},
        {TwoCells::kStandIns, u"\u00E9\u0416\u00E9\u25A0 \u25A0 \u1EAD"},
    };
    for (const auto& c : cases) EXPECT_EQ(Units(display, c.two_cells), c.units);
}

}  // namespace
}  // namespace tome::platform
