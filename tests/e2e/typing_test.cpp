// Typing any script at the reader's prompts end to end: a manual in
// Russian, bound by tome-bind, read by the real program in a UTF-8 terminal.
#include <gtest/gtest.h>

#include <string>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"
#include "text/utf8.h"

namespace tome::e2e {
namespace {

std::string ManualSource() {
    return "@title Typing test manuscript\n"
           "Жили-были дед да баба.\n"
           "Была у них курочка Ряба.\n";
}

const std::string& Manual() {
    static const BoundReader manual(ManualSource());
    return manual.path();
}

// The find prompt's field begins behind " Text to find: ".
constexpr int kFieldColumn = 16;

// Cyrillic typed at the find prompt shows in the field and is found; a wide
// character takes two cells, and Backspace takes it whole.
TEST(Typing, CyrillicAtTheFindPrompt) {
    ASSERT_FALSE(Manual().empty()) << "tome-bind failed";
    SessionOptions options;
    options.program = Manual();
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForText("Жили-были")) << session.ScreenText();

    session.Send("f");
    ASSERT_TRUE(session.WaitForRow(25, " Text to find:")) << session.ScreenText();
    session.Send("Ряба");
    ASSERT_TRUE(session.WaitForRow(25, " Text to find: Ряба")) << session.ScreenText();
    EXPECT_EQ(session.CursorCol(), kFieldColumn + 4);
    session.Send("日");
    ASSERT_TRUE(session.WaitForRow(25, " Text to find: Ряба日")) << session.ScreenText();
    EXPECT_EQ(session.CursorCol(), kFieldColumn + 6);
    session.SendKey("Backspace");
    ASSERT_TRUE(session.WaitFor([&] { return session.CursorCol() == kFieldColumn + 4; }))
        << session.ScreenText();
    // The field (37 cells) holds nothing behind the word.
    const std::string prompt = " Text to find: Ряба";
    EXPECT_EQ(session.RowText(25).substr(0, prompt.size() + 33), prompt + std::string(33, ' '));

    session.Send("\r");
    ASSERT_TRUE(session.WaitForRow(25, "<G>lobal or <L>ocal search? G")) << session.ScreenText();
    session.Send("g");
    ASSERT_TRUE(session.WaitForRow(25, " L:")) << session.ScreenText();
    const std::string line = "Была у них курочка Ряба.";
    ASSERT_EQ(session.RowText(3), line) << session.ScreenText();
    const int first = text::Utf8Length(line.substr(0, line.find("Ряба"))) + 1;
    for (int col = first - 1; col <= first + 4; ++col) {
        const bool hit = col >= first && col < first + 4;
        EXPECT_EQ(session.CellAt(col, 3).PcBack(), hit ? 3 : 0) << col;
    }
}

}  // namespace
}  // namespace tome::e2e
