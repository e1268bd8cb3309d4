// A command tail split into arguments as a DOS C run-time splits it, and the
// DOS codes of a failed start.
#include "platform/program_start.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tome::platform {
namespace {

struct TailCase {
    std::string tail;
    std::vector<std::string> args;
};

class TailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(TailTest, SplitsAsTheRunTimeDoes) {
    EXPECT_EQ(SplitCommandTail(GetParam().tail), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(Tails, TailTest,
                         ::testing::Values(TailCase{"", {}}, TailCase{"   \t ", {}},
                                           TailCase{"  a  b\tc ", {"a", "b", "c"}},
                                           TailCase{"\"read me.txt\" x", {"read me.txt", "x"}},
                                           TailCase{"a\"b c\"d", {"ab cd"}}, TailCase{"\"\"", {""}},
                                           TailCase{"say \\\"hi\\\"", {"say", "\"hi\""}},
                                           TailCase{"c:\\dos\\edit.com", {"c:\\dos\\edit.com"}},
                                           TailCase{"\"c:\\dir\\\\\" x", {"c:\\dir\\", "x"}},
                                           TailCase{"\"open", {"open"}}));

TEST(DosCodes, ErrnoMapsToTheCodesTheLauncherReports) {
    EXPECT_EQ(DosCodeForErrno(ENOENT), kDosFileNotFound);
    EXPECT_EQ(DosCodeForErrno(EACCES), kDosAccessDenied);
    EXPECT_EQ(DosCodeForErrno(ENOMEM), kDosNotEnoughMemory);
    EXPECT_EQ(DosCodeForErrno(ENOEXEC), kDosBadFormat);
    // A path or argument list longer than the host takes: its own error,
    // shown as "not found" and "not enough memory".
    EXPECT_EQ(DosCodeForErrno(ENAMETOOLONG), kDosFileNotFound);
    EXPECT_EQ(DosCodeForErrno(E2BIG), kDosNotEnoughMemory);
}

}  // namespace
}  // namespace tome::platform
