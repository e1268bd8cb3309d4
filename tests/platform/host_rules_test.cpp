// The rules both hosts share: the rows printed while a child program has
// the screen.
#include "platform/host_rules.h"

#include <gtest/gtest.h>

#include "platform/headless/platform.h"

namespace tome::platform {
namespace {

void Put(Display& display, int row, int col, std::string_view text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t at = (row - 1) * kRowBytes + (col - 1 + i) * 2;
        display.VideoMemory()[at] = static_cast<std::uint8_t>(text[i]);
        display.VideoMemory()[at + 1] = attr;
    }
}

std::vector<int> Numbers(const std::vector<LentRows::Row>& rows) {
    std::vector<int> numbers;
    for (const LentRows::Row& row : rows) numbers.push_back(row.number);
    return numbers;
}

// Only rows that changed since last printed come back, each once; a row
// that became blank comes back as one without text.
TEST(LentRows, GivesEachChangedRowOnce) {
    HeadlessPlatform host;
    Display& display = host.display;
    Put(display, 3, 5, "Executing ls", 0x1E);
    LentRows printed;
    printed.TakeAsPrinted(display);
    EXPECT_TRUE(printed.TakeChanged(display, display.Rows()).empty());

    Put(display, 3, 5, "            ", 0x07);
    Put(display, 25, 10, "Press any key", 0x4F);
    const std::vector<LentRows::Row> changed = printed.TakeChanged(display, display.Rows());
    ASSERT_EQ(Numbers(changed), (std::vector<int>{3, 25}));
    EXPECT_EQ(changed[0].first, changed[0].end);
    EXPECT_EQ(changed[1].text.substr(changed[1].first, changed[1].end - changed[1].first),
              "Press any key");
    EXPECT_EQ(changed[1].first, 9u);
    EXPECT_EQ(changed[1].attribute, 0x4F);
    EXPECT_TRUE(printed.TakeChanged(display, display.Rows()).empty());
}

// A row whose clusters change counts as changed though its bytes (their
// stand-ins) stay.
TEST(LentRows, ARowWhoseClustersChangeIsChanged) {
    HeadlessPlatform host;
    Display& display = host.display;
    display.PutCluster(4, 2, "\u0416", 0x07);
    LentRows printed;
    printed.TakeAsPrinted(display);
    display.PutCluster(4, 2, "\u0414", 0x07);  // the same stand-in byte
    EXPECT_EQ(Numbers(printed.TakeChanged(display, display.Rows())), (std::vector<int>{2}));
    EXPECT_TRUE(printed.TakeChanged(display, display.Rows()).empty());
    display.PutCluster(4, 2, "D", 0x07);
    EXPECT_EQ(Numbers(printed.TakeChanged(display, display.Rows())), (std::vector<int>{2}));
}

// Rows below `last_row` wait for a later call; after ForgetPrinted every
// row counts as changed; rows a resize adds were blank.
TEST(LentRows, WaitsBelowTheLastRowAndFollowsAResize) {
    HeadlessPlatform host;
    Display& display = host.display;
    LentRows printed;
    printed.ForgetPrinted(display);
    EXPECT_EQ(Numbers(printed.TakeChanged(display, 2)), (std::vector<int>{1, 2}));
    EXPECT_EQ(printed.TakeChanged(display, display.Rows()).size(), 23u);

    display.Resize(30);
    EXPECT_TRUE(printed.TakeChanged(display, display.Rows()).empty());
    Put(display, 28, 1, "x", 0x07);
    EXPECT_EQ(Numbers(printed.TakeChanged(display, display.Rows())), (std::vector<int>{28}));
    display.Resize(24);
    Put(display, 24, 1, "y", 0x07);
    EXPECT_EQ(Numbers(printed.TakeChanged(display, display.Rows())), (std::vector<int>{24}));
}

}  // namespace
}  // namespace tome::platform
