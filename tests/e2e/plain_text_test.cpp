// The reader with its standard output in a pipe: the manuscript comes out as
// plain UTF-8 text, and the terminal is not touched. A write that fails is
// said on standard error, save for a reader that stopped reading.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>

#include "harness/bound_reader.h"

namespace tome::e2e {
namespace {

TEST(PlainText, ThroughAPipeTheManuscriptIsPlainText) {
    const BoundReader manual(
        "@title Pipe test\n@margin 2\n"
        "Before the sections\n"
        "@section First part\n"
        "A {b}bold{/b} caf\u00e9 line   \n"
        "-C- only on the screen\n"
        "@block {8/0}{10*\u2500}\n"
        "@block \u2022 bullet\n"
        "@section Second part\n"
        "{page}After the mark \u00a7 here\n");
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    // No terminal at all: standard input and the controlling terminal are
    // not needed for this.
    FILE* pipe = popen(("setsid '" + manual.path() + "' </dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text,
              "Pipe test\n"
              "\n"
              "  Before the sections\n"
              "\n"
              "First part\n"
              "  A bold caf\u00e9 line\n"
              // A block line stands at the left edge, as on the screen.
              "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\n"
              "\u2022 bullet\n"
              "\n"
              "Second part\n"
              "  After the mark \u00a7 here\n");
}

// A colour argument is judged before the text goes out: a bad one gets the
// valid range, as on the screen, and a good one the text.
TEST(PlainText, AColourArgumentIsJudgedAsOnTheScreen) {
    const BoundReader manual("@title Pipe test\nOne line\n");
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    const struct {
        const char* argument;
        const char* expected;
    } cases[] = {
        {"19", "\nValid colours 0..18\n"},
        {"abc", "\nValid colours 0..18\n"},
        {"3", "Pipe test\n\nOne line\n"},
    };
    for (const auto& c : cases) {
        FILE* pipe =
            popen(("setsid '" + manual.path() + "' " + c.argument + " </dev/null").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string text;
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        const int status = pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status)) << c.argument;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.argument;
        EXPECT_EQ(text, c.expected) << c.argument;
    }
}

// What the shell command prints and its exit status.
std::pair<std::string, int> RunShell(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {"popen failed", -1};
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = pclose(pipe);
    return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(PlainText, AFailedWriteIsSaidSaveForAReaderThatStopped) {
    std::string source = "@title Long pipe test\n";
    for (int n = 1; n <= 6000; ++n)
        source += "Line " + std::to_string(n) + " of a text longer than a pipe holds\n";
    const BoundReader manual(source);
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    const std::string reader = "'" + manual.path() + "' </dev/null";
    const struct {
        const char* name;
        std::string command;  // standard error into the pipe read here
        std::string expected;
    } cases[] = {
        {"a full disk", reader + " 2>&1 >/dev/full",
         "manual: standard output: No space left on device\n"},
        {"a closed output", reader + " 2>&1 >&-", "manual: standard output: Bad file descriptor\n"},
        {"a reader that stopped", "(" + reader + " 2>&3 | head -c 10 >/dev/null) 3>&1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [said, status] = RunShell(c.command);
        EXPECT_EQ(said, c.expected);
        if (!c.expected.empty()) {
            EXPECT_EQ(status, 1);
        }
    }
}

}  // namespace
}  // namespace tome::e2e
