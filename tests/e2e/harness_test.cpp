// The harness itself: what a program writes reaches the emulator whole,
// however the reads of the pseudo-terminal cut it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness/terminal_session.h"

namespace tome::e2e {
namespace {

// `bytes` as printf(1) writes them back: every byte an octal escape.
std::string PrintfEscaped(const std::string& bytes) {
    std::string escaped;
    for (unsigned char byte : bytes) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", byte);
        escaped += octal;
    }
    return escaped;
}

// A character whose bytes the program writes in two pieces, with a wait
// for a key between them, reads as that character.
TEST(Harness, ACharacterWrittenInTwoPiecesShowsWhole) {
    const std::string sh = FindOnPath("sh");
    ASSERT_FALSE(sh.empty());
    const struct {
        const char* character;
        std::size_t first_piece;
    } cases[] = {{"α", 1}, {"儐", 1}, {"儐", 2}, {"😀", 3}};
    for (const auto& c : cases) {
        const std::string character = c.character;
        const std::string script =
            "stty -echo; printf 'a" + PrintfEscaped(character.substr(0, c.first_piece)) +
            "'; head -c 1 >/dev/null; printf '" + PrintfEscaped(character.substr(c.first_piece)) +
            "b'; head -c 1 >/dev/null";
        SessionOptions options;
        options.program = sh;
        options.args = {"-c", script};
        TerminalSession session(options);
        ASSERT_TRUE(session.WaitForRow(1, "a")) << session.ScreenText();
        session.Send("\n");
        EXPECT_TRUE(session.WaitForRow(1, "a" + character + "b"))
            << character << " cut after " << c.first_piece << " bytes\n"
            << session.ScreenText();
    }
}

}  // namespace
}  // namespace tome::e2e
