// The terminal output's own filling of plain capabilities (the moves of
// today's terminals) gives the bytes terminfo gives, for every capability of
// every terminal description the reader carries.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/terminal/builtin.h"
#include "platform/terminal/output.h"
#include "platform/terminal/probe.h"

// Last: its macros (lines, columns) would break the headers above.
#include <curses.h>
#include <term.h>

namespace tome::platform {
namespace {

// Terminfo's result without padding, as the output sends it.
std::string ByTerminfo(const char* capability, int a, int b) {
    static const std::regex padding(R"(\$<[0-9.*/]*>)");
    return std::regex_replace(tiparm(capability, a, b), padding, "");
}

TEST(TerminalOutput, PlainCapabilitiesAreFilledAsTerminfoFillsThem) {
    const int values[] = {0, 1, 7, 9, 10, 23, 24, 79, 99, 254, 1000};
    int plain = 0, other = 0;
    for (std::size_t t = 0; t < kBuiltinTerminalCount; ++t) {
        const auto terminfo = TerminfoSession::Builtin(kBuiltinTerminals[t].name);
        ASSERT_NE(terminfo, nullptr);
        for (std::size_t i = 0; strnames[i] != nullptr; ++i) {
            const char* capability = terminfo->String(strnames[i]);
            if (capability == nullptr) continue;
            std::string bytes = "untouched";
            if (!FillPlainCapability(capability, 0, 0, bytes)) {
                EXPECT_EQ(bytes, "untouched");
                ++other;
                continue;
            }
            ++plain;
            for (int a : values)
                for (int b : values) {
                    ASSERT_TRUE(FillPlainCapability(capability, a, b, bytes));
                    EXPECT_EQ(bytes, ByTerminfo(capability, a, b))
                        << kBuiltinTerminals[t].name << " " << strnames[i] << " " << a << " " << b;
                }
        }
    }
    // Both roads are taken: the moves here, the colour choices by terminfo.
    EXPECT_GT(plain, 0);
    EXPECT_GT(other, 0);
}

}  // namespace
}  // namespace tome::platform
