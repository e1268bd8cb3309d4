// Deep links end to end: the bound reader opened with --section, --search
// and +N in a pseudo-terminal, --section into a pipe, and a name the manual
// does not have.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"

namespace tome::e2e {
namespace {

// Sections "Getting started", "Installing" and "Install notes" of 40 lines;
// line 25 of Installing (line 65) holds "the needle".
std::string ManualSource() {
    std::ostringstream out;
    out << "@title Deep link test\n";
    for (const char* section : {"Getting started", "Installing", "Install notes"}) {
        out << "@section " << section << "\n";
        for (int i = 1; i <= 40; ++i) {
            out << section << " line " << i;
            if (std::string(section) == "Installing" && i == 25) out << " finds the needle";
            out << "\n";
        }
    }
    return out.str();
}

const std::string& Manual() {
    // The function-local static binds the manual once, on first use, and every test in this binary
    // shares that file; an empty path means binding failed, which each test checks first.
    static const BoundReader manual(ManualSource());
    return manual.path();
}

SessionOptions Opened(std::vector<std::string> arguments) {
    SessionOptions options;
    options.program = Manual();
    options.args = std::move(arguments);
    return options;
}

TEST(DeepLink, SectionSearchAndLineOpenTheManualThere) {
    ASSERT_FALSE(Manual().empty()) << "tome-bind failed";
    {
        // Upper case still finds "Installing", so section names match regardless of case; row 1 is
        // the header and row 2 the first text row.
        TerminalSession session(Opened({"--section", "INSTALLING"}));
        ASSERT_TRUE(session.WaitForRow(2, "Installing line 1")) << session.ScreenText();
        EXPECT_NE(session.RowText(1).find("Installing"), std::string::npos);
    }
    {
        // "install-n" begins only the name install-notes, so this prefix is unambiguous, unlike
        // "inst" below.
        TerminalSession session(Opened({"--section=install-n"}));
        ASSERT_TRUE(session.WaitForRow(2, "Install notes line 1")) << session.ScreenText();
    }
    {
        TerminalSession session(Opened({"--search", "NEEDLE"}));
        ASSERT_TRUE(session.WaitForRow(12, "Installing line 25 finds the needle"))
            << session.ScreenText();
        // find gives a 0-based offset, and +1 turns it into the 1-based column CellAt takes;
        // background 3 there and 0 one cell left shows the highlight starts exactly at the match.
        const int first = static_cast<int>(session.RowText(12).find("needle")) + 1;
        EXPECT_EQ(session.CellAt(first, 12).PcBack(), 3);
        EXPECT_EQ(session.CellAt(first - 1, 12).PcBack(), 0);
    }
    {
        TerminalSession session(Opened({"+77"}));
        ASSERT_TRUE(session.WaitForRow(2, "Installing line 37")) << session.ScreenText();
        ASSERT_TRUE(session.WaitForRow(25, " L:")) << session.ScreenText();
    }
}

// The reader with `arguments` and no terminal: what it writes where
// `redirect` sends it, and its exit status.
std::pair<std::string, int> RunWithoutTerminal(const std::string& arguments,
                                               const std::string& redirect) {
    // setsid runs the reader without a controlling terminal and stdin comes from /dev/null; only
    // the reader's stdout reaches the pipe unless `redirect` says otherwise.
    const std::string command =
        "setsid '" + Manual() + "' " + arguments + " </dev/null " + redirect;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {"popen failed", -1};
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int status = pclose(pipe);
    // A reader killed by a signal reports -1 rather than an exit code.
    return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(DeepLink, IntoAPipeASectionWritesItsTextOnly) {
    ASSERT_FALSE(Manual().empty()) << "tome-bind failed";
    std::string expected = "Install notes\n";
    for (int i = 1; i <= 40; ++i) expected += "Install notes line " + std::to_string(i) + "\n";
    // A section number works like a name; without a terminal the output is the section title and
    // its lines, nothing else.
    EXPECT_EQ(RunWithoutTerminal("--section 3", ""), std::make_pair(expected, 0));
}

TEST(DeepLink, ANameTheManualDoesNotHaveListsTheChoices) {
    ASSERT_FALSE(Manual().empty()) << "tome-bind failed";
    // "2>&1 >/dev/null" points stderr at the pipe first, then discards stdout, so only the errors
    // are read.
    const auto [errors, code] = RunWithoutTerminal("--section inst", "2>&1 >/dev/null");
    EXPECT_EQ(code, 2);
    EXPECT_NE(errors.find("\"inst\" begins more than one section:\n"
                          "  2  installing  Installing\n"
                          "  3  install-notes  Install notes\n"),
              std::string::npos)
        << errors;
    // One past the last of the 120 lines is refused with code 2.
    EXPECT_EQ(
        RunWithoutTerminal("+121", "2>&1 >/dev/null"),
        std::make_pair(std::string("manual: no line 121: the manual has lines 1 to 120\n"), 2));
}

}  // namespace
}  // namespace tome::e2e
