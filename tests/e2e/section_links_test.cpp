// A Markdown manual's link to another section, followed in the reader with L
// and left again with Backspace, back to the same row and sideways offset.
#include <gtest/gtest.h>

#include <string>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"

namespace tome::e2e {
namespace {

std::string Manual() {
    std::string text = "# Links\n\n## One\n\n";
    for (int i = 1; i <= 30; ++i) text += "Line " + std::to_string(i) + " of the first part.\n\n";
    text += "Read [the second part](#two) next.\n\n```\ncode beside the link\n```\n\n";
    for (int i = 31; i <= 60; ++i) text += "Line " + std::to_string(i) + " of the first part.\n\n";
    text += "## Two\n\nThe second part starts here.\n";
    return text;
}

TEST(SectionLinks, FollowedAndBackToTheSameLine) {
    const BoundReader manual(Manual(), "links.md");
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    SessionOptions options;
    options.program = manual.path();
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForText("Two")) << session.ScreenText();
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForRow(2, "One")) << session.ScreenText();
    session.SendKey("PgDn");
    session.SendKey("PgDn");
    // Scrolled one column: the left edge mark stands in front of the code,
    // while the flowing text stays where it is.
    session.SendKey("Right");
    ASSERT_TRUE(session.WaitForText("«  code beside the link")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForText("Read the second part next.")) << session.ScreenText();
    session.Settle();
    const std::string before = session.ScreenText();
    int row = 2;
    while (row < 24 && session.RowText(row).find("the second part") == std::string::npos) ++row;
    const int link = static_cast<int>(session.RowText(row).find("the second part")) + 1;
    EXPECT_NE(session.CellAt(link, row).PcFore(), session.CellAt(link - 2, row).PcFore());

    // The one link on the screen is followed at once.
    session.Send("l");
    ASSERT_TRUE(session.WaitForRow(2, "Two")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForRow(4, "The second part starts here.")) << session.ScreenText();
    session.SendKey("Backspace");
    ASSERT_TRUE(session.WaitFor([&] { return session.ScreenText() == before; }))
        << session.ScreenText() << "\nexpected:\n"
        << before;
}

}  // namespace
}  // namespace tome::e2e
