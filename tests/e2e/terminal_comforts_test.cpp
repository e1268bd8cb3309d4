// What the reader does beyond its key tables, end to end: the wheel as the
// terminal sends it in alternate-scroll mode, the window title kept on the
// terminal's title stack, Ctrl+L, and a letter beyond ASCII typed into the
// search prompt.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"

namespace tome::e2e {
namespace {

constexpr char kWheelAsKeys[] = "\x1b[?1007h", kWheelAsScroll[] = "\x1b[?1007l";
constexpr char kPushTitle[] = "\x1b[22;0t", kPopTitle[] = "\x1b[23;0t";
constexpr char kTitle[] = "\x1b]2;Comforts manuscript\a";

// 60 numbered lines without sections; line 40 holds a word with an accent.
std::string ManualSource() {
    std::ostringstream out;
    out << "@title Comforts manuscript\n";
    for (int i = 1; i <= 60; ++i) {
        out << "Line " << i;
        if (i == 40) out << " at the caf\xc3\xa9 on the corner";
        out << "\n";
    }
    return out.str();
}

SessionOptions Manual(const std::string& term = "xterm-256color") {
    static const BoundReader manual(ManualSource());
    SessionOptions options;
    options.program = manual.path();
    options.term = term;
    return options;
}

void ExpectFirstScreen(TerminalSession& session) {
    ASSERT_TRUE(session.WaitForRow(25, " L:")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(2, "Line 1")) << session.ScreenText();
    session.Settle();
}

TEST(Comforts, TheWheelScrollsTheTextAndTheTitleStandsWhileTheReaderRuns) {
    TerminalSession session(Manual());
    ExpectFirstScreen(session);
    const std::string& out = session.Output();
    const std::size_t push = out.find(kPushTitle);
    ASSERT_NE(push, std::string::npos);
    EXPECT_NE(out.find(kTitle, push), std::string::npos);
    EXPECT_NE(out.find(kWheelAsKeys), std::string::npos);

    // Three notches of the wheel down, one up, as xterm sends them in
    // alternate-scroll mode.
    session.Send("\x1b[B\x1b[B\x1b[B");
    ASSERT_TRUE(session.WaitForRow(2, "Line 4")) << session.ScreenText();
    session.Send("\x1bOA");
    ASSERT_TRUE(session.WaitForRow(2, "Line 3")) << session.ScreenText();

    session.Send("q");
    ASSERT_TRUE(session.WaitForExit().ended);
    const std::size_t title = session.Output().rfind(kTitle);
    EXPECT_GT(session.Output().rfind(kPopTitle), title);
    EXPECT_GT(session.Output().rfind(kWheelAsScroll), title);
    EXPECT_FALSE(session.AltScreen());
}

TEST(Comforts, SignalsPutTheTitleBackToo) {
    TerminalSession session(Manual());
    ExpectFirstScreen(session);
    session.Signal(SIGTERM);
    ASSERT_TRUE(session.WaitForExit().ended);
    EXPECT_GT(session.Output().rfind(kPopTitle), session.Output().rfind(kTitle));
}

TEST(Comforts, TheLinuxConsoleGetsNeitherTitleNorWheelMode) {
    TerminalSession session(Manual("linux"));
    ExpectFirstScreen(session);
    session.Send("q");
    ASSERT_TRUE(session.WaitForExit().ended);
    for (const char* bytes : {kPushTitle, kPopTitle, kWheelAsKeys, kWheelAsScroll, "\x1b]2;"})
        EXPECT_EQ(session.Output().find(bytes), std::string::npos) << bytes + 1;
}

TEST(Comforts, CtrlLPaintsTheWholeScreenAgain) {
    TerminalSession session(Manual());
    ExpectFirstScreen(session);
    const std::size_t before = session.BytesReceived();
    session.Send("\x0c");
    session.Settle();
    // 23 rows of text and two bars.
    EXPECT_GT(session.BytesReceived() - before, 23u * 7) << session.Output().substr(before);
    EXPECT_EQ(session.RowText(2), "Line 1");
}

TEST(Comforts, ALetterWithAnAccentIsTypedIntoTheSearchAndFound) {
    TerminalSession session(Manual());
    ExpectFirstScreen(session);
    session.Send("f");
    ASSERT_TRUE(session.WaitForRow(25, "Text to find:")) << session.ScreenText();
    session.Send("caf\xc3\xa9");
    ASSERT_TRUE(session.WaitForRow(25, "Text to find: caf\xc3\xa9")) << session.ScreenText();
    session.Send("\r");
    ASSERT_TRUE(session.WaitForRow(25, "<G>lobal or <L>ocal search? G")) << session.ScreenText();
    session.Send("g");
    ASSERT_TRUE(session.WaitForText("Line 40 at the caf\xc3\xa9 on the corner"))
        << session.ScreenText();
}

}  // namespace
}  // namespace tome::e2e
