// The exec front end: where a program is found, the swap file's name, and
// when the program runs directly.
#include "launch/exec.h"

#include <gtest/gtest.h>

#include "launch_rig.h"

namespace tome::testing {
namespace {

struct ExecTest : ::testing::Test {
    TempWorkDir work;
    SwapParts parts;

    std::string Ran() { return parts.start.runs.back().path; }
    std::string Under(const std::string& name) { return (work.path() / name).string(); }
};

TEST_F(ExecTest, ABareNameIsTriedAsWrittenThenComThenExeInEveryPlace) {
    work.Make("bin/EDIT.COM");
    work.Make("EDIT.EXE");
    parts.drives.environment["PATH"] = Under("none") + ":" + Under("bin");
    EXPECT_EQ(parts.exec.RunProgram("EDIT", "", true), launch::kLaunchRan);
    EXPECT_EQ(Ran(), Under("bin/EDIT.COM"));

    work.Make("bin/EDIT");
    parts.exec.RunProgram("EDIT", "", true);
    EXPECT_EQ(Ran(), Under("bin/EDIT"));
}

TEST_F(ExecTest, NamesMatchInAnyCaseAndANameWithADotIsSearchedOnlyAsWritten) {
    work.Make("bin/date");
    work.Make("bin/sub.d/TOOL.EXE");
    parts.drives.environment["PATH"] = Under("bin");
    parts.exec.RunProgram("DATE", "", true);
    EXPECT_EQ(Ran(), Under("bin/date"));

    // SUB.D\TOOL would be found as SUB.D\TOOL.EXE if extensions were tried.
    work.Make("sub.d/");
    EXPECT_EQ(parts.exec.RunProgram("SUB.D\\TOOL", "", true), launch::kLaunchNotFound);
    EXPECT_EQ(Ran(), "SUB.D\\TOOL");
}

TEST_F(ExecTest, AnEntryInTheWorkingDirectoryIsStartedAsWrittenEvenADirectory) {
    work.Make("prog");
    parts.exec.RunProgram("PROG", "a b", true);
    EXPECT_EQ(Ran(), "PROG");
    EXPECT_EQ(parts.start.runs.back().args, (std::vector<std::string>{"a", "b"}));

    work.Make("TOOL/");
    parts.start.code = platform::kDosAccessDenied;
    EXPECT_EQ(parts.exec.RunProgram("TOOL", "", true), platform::kDosAccessDenied);
    EXPECT_EQ(Ran(), "TOOL");
}

TEST_F(ExecTest, AMissingProgramIsStillStartedAndGivesTwo) {
    EXPECT_EQ(parts.exec.RunProgram("NOSUCH", "", false), launch::kLaunchNotFound);
    ASSERT_EQ(parts.start.runs.size(), 1u);
    EXPECT_EQ(Ran(), "NOSUCH");
    // The image went out to the swap file and came back.
    EXPECT_EQ(parts.drives.created.size(), 1u);
    EXPECT_EQ(parts.drives.deleted, parts.drives.created);
}

TEST_F(ExecTest, TheSwapDigitSkipsNamesInUseAndIsKept) {
    work.Make("btswap1.$$$");
    work.Make("btswap2.$$$");
    work.Make("prog");
    parts.exec.RunProgram("PROG", "", false);
    EXPECT_EQ(parts.drives.created, std::vector<std::string>{"./btswap3.$$$"});
    EXPECT_EQ(parts.exec.swapDigit, '3');

    // A name with a lower digit freed meanwhile is not looked at again.
    std::filesystem::remove(work.path() / "btswap1.$$$");
    parts.exec.RunProgram("PROG", "", false);
    EXPECT_EQ(parts.drives.created.back(), "./btswap3.$$$");

    for (char d = '3'; d <= '8'; ++d) work.Make(std::string("btswap") + d + ".$$$");
    parts.exec.RunProgram("PROG", "", false);
    EXPECT_EQ(parts.exec.swapDigit, '9');
}

TEST_F(ExecTest, NoSwapAndARefusedPrepareRunDirectly) {
    work.Make("prog");
    parts.start.during_run = [&] { EXPECT_FALSE(parts.arena.Shrunk()); };
    parts.exec.RunProgram("PROG", "", true);
    parts.drives.free_space = 0;
    parts.exec.RunProgram("PROG", "", false);
    EXPECT_EQ(parts.start.runs.size(), 2u);
    EXPECT_TRUE(parts.drives.created.empty());
}

}  // namespace
}  // namespace tome::testing
