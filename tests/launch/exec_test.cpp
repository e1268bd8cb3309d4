// The exec front end: where a program is found, the swap file's name, and
// when the program runs directly.
#include "launch/exec.h"

#include <gtest/gtest.h>

#include "launch_rig.h"

namespace tome::testing {
namespace {

struct ExecTest : ::testing::Test {
    // The manual's own directory is the current one, unless a test says not.
    ExecTest() { parts.drives.manual_directory = work.path().string(); }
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

TEST_F(ExecTest, ABareNameIsLookedForBesideTheManualThenAlongPathNeverInTheCurrentDirectory) {
    work.Make("prog");
    work.Make("manual/prog");
    work.Make("bin/prog");
    // Empty, "." and relative entries would all name the current directory.
    parts.drives.environment["PATH"] = "::.:manual:" + Under("bin");
    parts.drives.manual_directory = Under("manual");
    parts.exec.RunProgram("PROG", "", true);
    EXPECT_EQ(Ran(), Under("manual/prog"));

    parts.drives.manual_directory = Under("elsewhere");
    parts.exec.RunProgram("PROG", "", true);
    EXPECT_EQ(Ran(), Under("bin/prog"));

    // Found nowhere else, the one in the current directory is not started.
    std::filesystem::remove(work.path() / "bin/prog");
    EXPECT_EQ(parts.exec.RunProgram("PROG", "", true), launch::kLaunchNotFound);
    EXPECT_EQ(parts.start.runs.size(), 2u);
}

// The link's own name, not what it points to: a program may act by the
// name it was started under.
TEST_F(ExecTest, SwappedAndDirectRunsStartTheSamePathALinkUnresolved) {
    work.Make("real/tool-1.2");
    std::filesystem::create_directories(work.path() / "bin");
    std::filesystem::create_symlink(work.path() / "real/tool-1.2", work.path() / "bin/tool");
    parts.drives.environment["PATH"] = Under("bin");
    for (bool no_swap : {true, false}) {
        EXPECT_EQ(parts.exec.RunProgram("TOOL", "x", no_swap), launch::kLaunchRan);
        EXPECT_EQ(Ran(), Under("bin/tool"));
    }
    EXPECT_EQ(parts.drives.created.size(), 1u) << "the second run was swapped";
}

TEST_F(ExecTest, ANameWithADirectoryPartIsStartedAsWrittenEvenADirectory) {
    work.Make("prog");
    parts.exec.RunProgram("./PROG", "a b", true);
    EXPECT_EQ(Ran(), "./PROG");
    EXPECT_EQ(parts.start.runs.back().args, (std::vector<std::string>{"a", "b"}));

    work.Make("TOOL/");
    parts.start.code = platform::kDosAccessDenied;
    EXPECT_EQ(parts.exec.RunProgram(".\\TOOL", "", true), platform::kDosAccessDenied);
    EXPECT_EQ(Ran(), ".\\TOOL");
}

TEST_F(ExecTest, AMissingPathIsStillStartedAndGivesTwoAMissingBareNameIsNot) {
    EXPECT_EQ(parts.exec.RunProgram("SUB\\NOSUCH", "", false), launch::kLaunchNotFound);
    ASSERT_EQ(parts.start.runs.size(), 1u);
    EXPECT_EQ(Ran(), "SUB\\NOSUCH");
    // The image went out to the swap file and came back.
    EXPECT_EQ(parts.drives.created.size(), 1u);
    EXPECT_EQ(parts.drives.deleted, parts.drives.created);

    EXPECT_EQ(parts.exec.RunProgram("NOSUCH", "", false), launch::kLaunchNotFound);
    EXPECT_EQ(parts.start.runs.size(), 1u);
    EXPECT_EQ(parts.drives.created.size(), 1u);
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
