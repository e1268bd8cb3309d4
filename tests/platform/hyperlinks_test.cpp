// Terminal hyperlinks: when they are sent, which addresses may be, and the
// display's link plane beside the bytes (the output that sends them is
// tested with the output).
#include "platform/terminal/hyperlinks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/headless/platform.h"

namespace tome::platform {
namespace {

TEST(Hyperlinks, AreSentWhereTheEnvironmentNamesATerminalKnownToHandleThem) {
    using Environment = std::map<std::string, std::string>;
    // By these cases, a kitty or foot TERM, WezTerm in TERM_PROGRAM, VTE_VERSION 6800 (not 4601)
    // or WT_SESSION turn links on; a screen TERM or any TMUX value turns them off; TOME_HYPERLINKS
    // always or never decides alone, while auto and an unknown value leave the choice to the other
    // variables.
    const struct Case {
        Environment env;
        bool sent;
    } cases[] = {
        {{{"TERM", "xterm-256color"}}, false},
        {{{"TERM", "xterm-kitty"}}, true},
        {{{"TERM", "foot"}}, true},
        {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "WezTerm"}}, true},
        {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "Apple_Terminal"}}, false},
        {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "6800"}}, true},
        {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "4601"}}, false},
        {{{"TERM", "xterm-256color"}, {"WT_SESSION", "a-b-c"}}, true},
        {{{"TERM", "screen-256color"}, {"VTE_VERSION", "6800"}}, false},
        {{{"TERM", "xterm-kitty"}, {"TMUX", "/tmp/tmux-1000/default,1,0"}}, false},
        {{{"TERM", "xterm-256color"}, {"TOME_HYPERLINKS", "always"}}, true},
        {{{"TERM", "xterm-kitty"}, {"TOME_HYPERLINKS", "never"}}, false},
        {{{"TERM", "xterm-kitty"}, {"TOME_HYPERLINKS", "auto"}}, true},
        {{{"TERM", "screen"}, {"TOME_HYPERLINKS", "always"}}, true},
        {{{"TERM", "xterm-kitty"}, {"TOME_HYPERLINKS", "sometimes"}}, true},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The name=value list serves only the failure message.
        for (const auto& [name, value] : c.env) shown += name + "=" + value + " ";
        // SendsHyperlinks reads variables through a lookup that returns nullptr for an unset name;
        // the lambda answers from the case's map.
        EXPECT_EQ(SendsHyperlinks([&](const char* name) {
                      const auto it = c.env.find(name);
                      return it == c.env.end() ? nullptr : it->second.c_str();
                  }),
                  c.sent)
            << shown;
    }
}

TEST(Hyperlinks, OnlyAddressesWithoutControlCharactersAreSent) {
    // An address is refused when empty, when not UTF-8, or when it holds ESC, BEL, DEL or a C1
    // control such as U+009C; non-ASCII letters pass.
    const std::pair<std::string, bool> cases[] = {
        {"https://example.org/a?b=1;c=2#d", true},
        {"https://例え.jp/パス", true},
        {"", false},
        {"https://a\x1b]2;title\x07", false},
        {"https://a\x1b\\", false},
        {"https://a\x07", false},
        {"https://a\x7f", false},
        {"https://a\xc2\x9c", false},  // U+009C, the string terminator of C1
        {"https://a\xff", false},      // not UTF-8
    };
    for (const auto& [address, safe] : cases) EXPECT_EQ(SafeToSend(address), safe) << address;
    // LinkCodes gives each distinct allowed address a one-byte code from 1 to 255, the same code
    // for a repeat, and 0 for a refused address or once all 255 are taken.
    LinkCodes codes;
    EXPECT_EQ(codes.CodeOf("https://a\x1b"), 0);
    const std::uint8_t first = codes.CodeOf("https://a/");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(codes.CodeOf("https://a/"), first);
    for (int i = 2; i <= 255; ++i) EXPECT_EQ(codes.CodeOf("https://a/" + std::to_string(i)), i);
    EXPECT_TRUE(codes.UsedUp());
    EXPECT_EQ(codes.CodeOf("https://one-too-many/"), 0);
    EXPECT_EQ(codes.Address(first), "https://a/");
    // Clear empties the table, so numbering restarts at 1.
    codes.Clear();
    EXPECT_EQ(codes.CodeOf("https://b/"), 1);
}

TEST(Hyperlinks, TheDisplayKeepsLinksWithTheirCellsUntilBytesAreWrittenOverThem) {
    HeadlessPlatform host;
    Display& display = host.display;
    display.WriteText("see the site here");
    // Eight cells from column 5 carry the link: columns 5 to 12.
    display.SetLink(5, 1, 8, "https://example.org/");
    EXPECT_EQ(display.LinkAt(4, 1), "");
    EXPECT_EQ(display.LinkAt(5, 1), "https://example.org/");
    EXPECT_EQ(display.LinkAt(12, 1), "https://example.org/");
    EXPECT_EQ(display.LinkAt(13, 1), "");
    // A line inserted above moves it down with its row.
    display.GotoXY(1, 1);
    // The row inserted at 1 comes with no links.
    display.InsLine();
    EXPECT_FALSE(display.RowHasLinks(1));
    EXPECT_EQ(display.LinkAt(5, 2), "https://example.org/");
    // Bytes written over part of it take that part out.
    display.GotoXY(1, 2);
    // Six bytes from column 1 cover columns 1 to 6, so of the link at 5..12 only column 6 is taken
    // out.
    display.WriteText("123456");
    EXPECT_EQ(display.LinkAt(6, 2), "");
    EXPECT_EQ(display.LinkAt(7, 2), "https://example.org/");
    // So does a cluster put over part of it, wide or narrow.
    display.PutCluster(7, 2, "\u65E5", 0x07);
    display.PutCluster(10, 2, "\u0416", 0x07);
    // The wide cluster loses the link at both its lead (7) and its tail (8); the narrow one at 10
    // takes out only its own cell.
    EXPECT_EQ(display.LinkAt(7, 2), "");
    EXPECT_EQ(display.LinkAt(8, 2), "");
    EXPECT_EQ(display.LinkAt(9, 2), "https://example.org/");
    EXPECT_EQ(display.LinkAt(10, 2), "");
    EXPECT_EQ(display.LinkAt(11, 2), "https://example.org/");
    // A link to the row's end stops there.
    display.SetLink(78, 3, 10, "https://b/");
    // Only columns 78 to 80 get the link; the rest of the 10 cells is dropped, not carried onto
    // row 4.
    EXPECT_EQ(display.LinkAt(80, 3), "https://b/");
    EXPECT_EQ(display.LinkAt(1, 4), "");
    // Clearing the screen takes its links away with the cells.
    display.ClrScr();
    EXPECT_FALSE(display.RowHasLinks(2));
    EXPECT_FALSE(display.RowHasLinks(3));
}

}  // namespace
}  // namespace tome::platform
