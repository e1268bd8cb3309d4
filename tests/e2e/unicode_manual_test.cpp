// A manual in many scripts end to end: bound by tome-bind into the Unicode
// form and read by the real program in a pseudo-terminal with a UTF-8
// emulator, cell for cell: the bars with wide titles, the text, a line of
// wide characters scrolled sideways, a search that folds case, and T to a
// file of a UTF-8 name.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"
#include "support/temp_dir.h"

namespace tome::e2e {
namespace {

const std::string kGerman = "Grüße aus Köln. Das ÜBERMASS an Text.";
const std::string kGreekRussian = "Ελληνικά: Η οδός. Русский: Привет, мир.";
// 45 wide characters: 90 columns, past the screen's edge.
const std::string kWide =
    "これは日本語の行です。とても長い行で、横に動かして読みます。続きの文字がここにあり終でした";

std::string Source() {
    return "@title Manuel — 手册\n@output both\n@section Einführung\n" + kGerman + "\n" +
           kGreekRussian + "\n@section 日本語の章\n" + kWide + "\n";
}

const std::string& Manual() {
    static const BoundReader manual(Source());
    return manual.path();
}

// The wide line's characters first to last (1-based), each three bytes.
std::string WideChars(int first, int last) {
    return kWide.substr(static_cast<std::size_t>(first - 1) * 3,
                        static_cast<std::size_t>(last - first + 1) * 3);
}

TEST(UnicodeManual, ReadsEveryScriptCellForCell) {
    ASSERT_FALSE(Manual().empty()) << "tome-bind failed";
    tome::testing::TempDir dir{"tome-unicode"};
    SessionOptions options;
    options.program = Manual();
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForRow(25, "Select with arrow keys")) << session.ScreenText();
    session.SendKey("Enter");  // the first section
    ASSERT_TRUE(session.WaitForRow(2, kGerman)) << session.ScreenText();

    // The bars: UTF-8 titles, the right edge in the last column.
    EXPECT_EQ(session.RowText(1).substr(0, std::string("Manuel — 手册").size()), "Manuel — 手册");
    EXPECT_NE(session.RowText(1).find("§-Einführung"), std::string::npos) << session.RowText(1);
    EXPECT_EQ(session.CellAt(80, 1).text, " ");  // " <I>nfo, <M>enu "
    EXPECT_EQ(session.CellAt(79, 1).text, "u");
    EXPECT_EQ(session.RowText(3), kGreekRussian);
    // The mark needs the last column: the wide character that stood there goes whole.
    EXPECT_EQ(session.RowText(4), WideChars(1, 39) + " »");

    // A search for a word in another case, with ß for SS.
    session.Send("F");
    ASSERT_TRUE(session.WaitForText("Text to find:")) << session.ScreenText();
    session.Send("übermaß\rG");
    ASSERT_TRUE(session.WaitFor([&] { return session.CellAt(21, 2).PcBack() == 3; }))
        << session.ScreenText();
    for (int col = 20; col <= 29; ++col)
        EXPECT_EQ(session.CellAt(col, 2).PcBack(), col >= 21 && col <= 28 ? 3 : 0) << col;

    // The second section from the menu: the title bar's section title is
    // wide too.
    session.Send("M");
    ASSERT_TRUE(session.WaitForRow(25, "Select with arrow keys")) << session.ScreenText();
    session.SendKey("Down");
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForRow(2, kWide.substr(0, 3))) << session.ScreenText();
    EXPECT_NE(session.RowText(1).find("§-日本語の章"), std::string::npos) << session.RowText(1);
    // Sideways, the marks and the cut fall between whole characters.
    session.SendKey("Right");
    ASSERT_TRUE(session.WaitForRow(2, "«")) << session.ScreenText();
    EXPECT_EQ(session.RowText(2), "«" + WideChars(2, 40) + "»");
    session.SendKey("Right");
    ASSERT_TRUE(session.WaitForRow(2, "« ")) << session.ScreenText();
    EXPECT_EQ(session.RowText(2), "« " + WideChars(3, 40) + " »");
    EXPECT_EQ(session.CellAt(80, 2).text, "»");

    // T to a file whose name is not code page 437's.
    const std::string path = dir.path().string() + "/Übersicht 手册.txt";
    session.Send("TW");
    ASSERT_TRUE(session.WaitForText("Filename to send to:")) << session.ScreenText();
    session.Send(path + "\r");
    const std::string expect = "\n\n" + kGerman + "\n" + kGreekRussian + "\n" + kWide + "\n";
    EXPECT_TRUE(session.WaitFor([&] { return ReadWholeFile(path) == expect; }))
        << ReadWholeFile(path);
}

}  // namespace
}  // namespace tome::e2e
