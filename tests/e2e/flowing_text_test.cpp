// A Markdown manual whose text flows, read in the reader: paragraphs laid
// out at the reading cap, a code block scrolled sideways with its edge
// marks, and the place kept across a resize.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"

namespace tome::e2e {
namespace {

std::string Words(const std::string& stem, int count) {
    std::string words;
    for (int i = 1; i <= count; ++i)
        words += (i > 1 ? " " : "") + stem + (i < 10 ? "0" : "") + std::to_string(i);
    return words;
}

// Two sections of long paragraphs, a code block wider than the screen, a
// list item and a link from one section to the other.
std::string Manual() {
    return "# Flowing\n\n## Reading\n\n" + Words("alpha", 60) +
           "\n\n```\ncode: " + std::string(100, 'x') + " tail\n```\n\n" +
           "- a list item that runs on for a while with words enough to wrap at forty\n\n" +
           "See [the next part](#next).\n\n## Next\n\n" + Words("beta", 400) + "\n";
}

SessionOptions Reading(const std::string& program, std::vector<std::string> args = {}) {
    SessionOptions options;
    options.program = program;
    options.args = std::move(args);
    return options;
}

// The words of the rows that hold `stem`, in screen order.
std::string ShownWords(const TerminalSession& session, const std::string& stem) {
    std::string words;
    for (int row = 2; row < session.Rows(); ++row) {
        const std::string text = session.RowText(row);
        if (text.find(stem) == std::string::npos) continue;
        words += (words.empty() ? "" : " ") + text.substr(text.find_first_not_of(' '));
    }
    return words;
}

TEST(FlowingText, ParagraphsWrapAtTheCapAndCodeScrollsSideways) {
    const BoundReader manual(Manual(), "manual.md");
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    TerminalSession session(Reading(manual.path(), {"--text-width", "40"}));
    ASSERT_TRUE(session.WaitForText("Reading")) << session.ScreenText();
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForText("alpha01")) << session.ScreenText();

    // Whole words in order, no row wider than the cap.
    for (int row = 2; row < session.Rows(); ++row)
        EXPECT_LE(session.RowText(row).find("alpha") == std::string::npos
                      ? 0
                      : session.RowText(row).size(),
                  40u)
            << session.ScreenText();
    const std::string shown = ShownWords(session, "alpha");
    EXPECT_EQ(Words("alpha", 60).substr(0, shown.size()), shown) << session.ScreenText();
    EXPECT_GE(shown.size(), 40u * 5);

    ASSERT_TRUE(session.WaitForText("code: xxx")) << session.ScreenText();
    int code = 2;
    while (code < session.Rows() && session.RowText(code).find("code:") == std::string::npos)
        ++code;
    EXPECT_EQ(session.CellAt(80, code).ch, U'»') << session.ScreenText();
    const std::size_t at = session.RowText(code).find("code:");
    // The list item's second row hangs under its text.
    EXPECT_TRUE(session.WaitForText("  with words enough")) << session.ScreenText();

    session.SendKey("Right");
    ASSERT_TRUE(session.WaitFor([&] { return session.CellAt(1, code).ch == U'«'; }))
        << session.ScreenText();
    EXPECT_EQ(session.CellAt(static_cast<int>(at), code).ch, U'c') << session.ScreenText();
    // Flowing rows stay where they are.
    EXPECT_NE(session.ScreenText().find("  with words enough"), std::string::npos);

    // A hit that wraps is highlighted on both its rows.
    session.Send("f");
    ASSERT_TRUE(session.WaitForRow(25, "Text to find:")) << session.ScreenText();
    session.Send("alpha35 alpha36\r");
    ASSERT_TRUE(session.WaitForRow(25, "<G>lobal or <L>ocal search? G")) << session.ScreenText();
    session.Send("g");
    ASSERT_TRUE(
        session.WaitFor([&] { return session.RowText(25).find("Global") == std::string::npos; }));
    session.Settle();
    int end = 2;
    while (end < 25 && !session.RowText(end).ends_with("alpha35")) ++end;
    ASSERT_LT(end, 24) << session.ScreenText();
    ASSERT_TRUE(session.RowText(end + 1).starts_with("alpha36")) << session.ScreenText();
    const int normal = session.CellAt(1, end).PcBack();
    const int first = static_cast<int>(session.RowText(end).size()) - 6;
    EXPECT_NE(session.CellAt(first, end).PcBack(), normal) << session.ScreenText();
    EXPECT_NE(session.CellAt(1, end + 1).PcBack(), normal);
    EXPECT_NE(session.CellAt(7, end + 1).PcBack(), normal);
    EXPECT_EQ(session.CellAt(9, end + 1).PcBack(), normal);
}

// The text is laid out again when the terminal changes size, and the line
// at the top of the text area stays on screen.
TEST(FlowingText, AResizeInTheMiddleOfASectionKeepsTheTopLine) {
    const BoundReader manual(Manual(), "manual.md");
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    TerminalSession session(Reading(manual.path()));
    ASSERT_TRUE(session.WaitForText("Reading")) << session.ScreenText();
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForText("alpha01")) << session.ScreenText();
    session.SendKey("End");
    ASSERT_TRUE(session.WaitForText("beta400")) << session.ScreenText();
    for (int i = 0; i < 3; ++i) session.SendKey("Up");
    ASSERT_TRUE(session.WaitFor([&] {
        return session.RowText(2).starts_with("beta") &&
               session.RowText(24).find("beta400") == std::string::npos;
    })) << session.ScreenText();
    const std::string top = session.RowText(2);
    const std::string first = top.substr(0, top.find(' '));

    for (const auto& [rows, cols] :
         {std::pair{25, 200}, std::pair{40, 60}, std::pair{24, 132}, std::pair{25, 80}}) {
        session.Resize(rows, cols);
        // Rows within the cap of 100 columns, or the terminal where narrower.
        const std::size_t width = std::min(cols, 100);
        EXPECT_TRUE(session.WaitFor([&] {
            bool laid_out = session.RowText(rows).size() > 0;
            for (int row = 2; row < rows; ++row) {
                const std::string text = session.RowText(row);
                // Full rows, but for the paragraph's last.
                const bool full = session.RowText(row + 1).starts_with("beta");
                if (text.starts_with("beta"))
                    laid_out =
                        laid_out && text.size() <= width && (!full || text.size() + 8 > width);
            }
            return laid_out && session.ScreenText().find(first) != std::string::npos;
        })) << rows
            << " × " << cols << "\n"
            << session.ScreenText();
    }
}

// A Markdown manual with a link and flowing text: both tables behind the
// text, the link followed from a laid-out row.
TEST(FlowingText, LinksAndFlowingTextBindAndRead) {
    const BoundReader manual(Manual(), "manual.md");
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    TerminalSession session(Reading(manual.path(), {"--section", "Reading"}));
    // The link stands on the first screen of its section; following it puts
    // the other section's heading on the top row.
    ASSERT_TRUE(session.WaitForText("See the next part")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(2, "Reading")) << session.ScreenText();
    session.Send("L");
    ASSERT_TRUE(session.WaitForRow(2, "Next")) << session.ScreenText();
}

}  // namespace
}  // namespace tome::e2e
