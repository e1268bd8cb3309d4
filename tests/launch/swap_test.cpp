// The swap executor: where the image goes, what refuses a prepare, the
// image out and back around the child, and every way the swap is released.
#include "launch/swap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

#include "launch_rig.h"

namespace tome::testing {
namespace {

// 70000 bytes fill five 16 KB expanded-memory pages, which is why 64 - 5 free pages are expected
// while the child runs.
constexpr std::size_t kUsed = 70000;  // more than four EMS pages, two file chunks

// Each case starts with kUsed bytes of the arena in use, filled with a pattern and copied to
// before. ImageIntact can then tell whether the swap out and back lost or moved any byte. ems_kb
// is passed on to SwapParts.
struct SwapTest : ::testing::Test {
    explicit SwapTest(std::size_t ems_kb = 0) : parts(ems_kb) {
        work.Make("prog");
        parts.drives.manual_directory = work.path().string();
        parts.arena.SetUsed(kUsed);
        for (std::size_t i = 0; i < kUsed; ++i)
            parts.arena.Base()[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        before.assign(parts.arena.Base(), parts.arena.Base() + kUsed);
    }
    bool ImageIntact() const { return std::memcmp(parts.arena.Base(), before.data(), kUsed) == 0; }
    // Runs run and returns the exit code carried by the ProgramEnded it throws, or -1 if it
    // returns normally. This lets an ending of the program be checked without ending the test
    // process.
    int EndedWith(const std::function<void()>& run) {
        try {
            run();
        } catch (const platform::ProgramEnded& end) {
            return end.exit_code;
        }
        return -1;
    }

    TempWorkDir work;
    SwapParts parts;
    std::vector<std::uint8_t> before;
    // Members are initialised in declaration order, so this reference is bound only after parts
    // exists.
    launch::SwapExecutor& swap = parts.swap;
};

struct EmsSwapTest : SwapTest {
    // 1024 kB of expanded memory gives the 64 pages that the EMS cases count.
    EmsSwapTest() : SwapTest(1024) {}
};

TEST_F(SwapTest, TheImageGoesToTheFileWhileTheChildRunsAndComesBack) {
    bool checked = false;
    parts.start.during_run = [&] {
        EXPECT_TRUE(parts.arena.Shrunk());
        struct stat st;
        ASSERT_EQ(stat("btswap1.$$$", &st), 0);
        // Only the permission bits are compared: the swap file must be readable and writable by
        // its owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(static_cast<std::size_t>(st.st_size), kUsed);
        checked = true;
    };
    // After the run the arena must be whole and regrown, and the swap file gone.
    EXPECT_EQ(parts.exec.RunProgram("PROG", "", false), launch::kLaunchRan);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(ImageIntact());
    EXPECT_FALSE(parts.arena.Shrunk());
    EXPECT_NE(access("btswap1.$$$", F_OK), 0);
}

// The private memory (changed pages) of the mapping at `base`, in kB, as
// the system counts it.
std::size_t AnonymousKilobytes(const void* base) {
    std::ifstream smaps("/proc/self/smaps");
    std::ostringstream start;
    // smaps writes the range start in lower-case hex with no 0x prefix, as std::hex writes it,
    // followed by '-'.
    start << std::hex << reinterpret_cast<std::uintptr_t>(base) << '-';
    bool in_mapping = false;
    // Header lines of smaps begin with an address range, so a '-' before the first space marks a
    // new mapping, and the one starting at base switches in_mapping on. Its "Anonymous:" line is
    // then read past the ten-character label, with stoul skipping the spaces and stopping at "
    // kB". If no such line turns up, the largest size_t is returned and an EXPECT_LE on it fails.
    for (std::string line; std::getline(smaps, line);) {
        if (line.find('-') < line.find(' ')) in_mapping = line.rfind(start.str(), 0) == 0;
        if (in_mapping && line.rfind("Anonymous:", 0) == 0) return std::stoul(line.substr(10));
    }
    return ~std::size_t{0};
}

// A large manual is held as a part of the program's file: read throughout
// and changed in one place, only the changed page goes out, and after the
// child the rest is the file's again, not the program's own memory.
TEST_F(SwapTest, OnlyWhatDiffersFromTheProgramsFileGoesOut) {
    // One megabyte of the program's file is held at offset 65536, then a single byte is flipped.
    // Exactly one page then differs from the file, so the swap file must hold just that page.
    constexpr std::size_t kPart = 1 << 20, kChanged = 5000;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::string error;
    ASSERT_TRUE(parts.arena.HoldProgramPart(65536, kPart, error)) << error;
    const std::vector<std::uint8_t> file(parts.arena.Base(), parts.arena.Base() + kPart);
    parts.arena.Base()[kChanged] ^= 0xFF;
    bool checked = false;
    parts.start.during_run = [&] {
        struct stat st;
        ASSERT_EQ(stat("btswap1.$$$", &st), 0);
        EXPECT_EQ(static_cast<std::size_t>(st.st_size), page);
        checked = true;
    };
    EXPECT_EQ(parts.exec.RunProgram("PROG", "", false), launch::kLaunchRan);
    EXPECT_TRUE(checked);
    // With 4096-byte pages, for example, the mapping may keep at most 4 kB of private memory;
    // every other page is backed by the file again.
    EXPECT_LE(AnonymousKilobytes(parts.arena.Base()), page / 1024);
    EXPECT_EQ(parts.arena.Base()[kChanged], file[kChanged] ^ 0xFF);
    // The changed byte came back; flipping it once more must leave the whole part equal to the
    // file's bytes.
    parts.arena.Base()[kChanged] ^= 0xFF;
    EXPECT_EQ(std::memcmp(parts.arena.Base(), file.data(), kPart), 0);
}

TEST_F(EmsSwapTest, ExpandedMemoryIsPreferredAndFreedAfterwards) {
    parts.start.during_run = [&] { EXPECT_EQ(parts.ems.FreePages(), 64 - 5); };
    EXPECT_EQ(parts.exec.RunProgram("PROG", "", false), launch::kLaunchRan);
    // No swap file is made when expanded memory takes the image.
    EXPECT_TRUE(parts.drives.created.empty());
    EXPECT_TRUE(ImageIntact());
    EXPECT_EQ(parts.ems.FreePages(), 64);
}

TEST_F(EmsSwapTest, TheFileIsTriedWhenExpandedMemoryRefusesOrHasNoFrame) {
    // A refused allocation and a missing page frame each fall back to the disk. On the second path
    // the pages already allocated must be handed back.
    parts.ems.refuse_allocate = true;
    EXPECT_TRUE(swap.PrepareSwap(kUsed, "./btswap1.$$$"));
    EXPECT_TRUE(swap.disk_in_use);
    swap.ReleaseSwap();

    parts.ems.refuse_allocate = false;
    parts.ems.no_page_frame = true;
    EXPECT_TRUE(swap.PrepareSwap(kUsed, "./btswap1.$$$"));
    EXPECT_TRUE(swap.disk_in_use);
    EXPECT_EQ(parts.ems.FreePages(), 64);  // the pages went back
    swap.ReleaseSwap();
}

TEST_F(SwapTest, FreeSpaceMustExceedTheSwapSize) {
    parts.drives.free_space = kUsed;
    // Free space equal to the swap size is refused; there must be at least one byte more.
    EXPECT_FALSE(swap.PrepareSwap(kUsed, "./btswap1.$$$"));
    parts.drives.free_space = kUsed + 1;
    EXPECT_TRUE(swap.PrepareSwap(kUsed, "./btswap1.$$$"));
    swap.ReleaseSwap();
}

TEST_F(SwapTest, ASecondPrepareIsRefusedUntilTheRelease) {
    EXPECT_TRUE(swap.PrepareSwap(kUsed, "./btswap1.$$$"));
    EXPECT_FALSE(swap.PrepareSwap(kUsed, "./btswap2.$$$"));
    swap.ReleaseSwap();
    EXPECT_TRUE(swap.PrepareSwap(kUsed, "./btswap2.$$$"));
    swap.ReleaseSwap();
    // A zero size and an empty file name are refused too.
    EXPECT_FALSE(swap.PrepareSwap(0, "./btswap2.$$$"));
    EXPECT_FALSE(swap.PrepareSwap(kUsed, ""));
}

TEST_F(SwapTest, ASymlinkOrFileAtTheNameIsNeitherFollowedNorReplaced) {
    work.Make("target");
    ASSERT_EQ(symlink("target", "btswap1.$$$"), 0);
    // An existing name is refused rather than opened, and the link's target keeps its single byte.
    EXPECT_FALSE(swap.PrepareSwap(kUsed, "./btswap1.$$$"));
    struct stat st;
    ASSERT_EQ(stat("target", &st), 0);
    EXPECT_EQ(st.st_size, 1);
    // Refused, the front end runs the program directly.
    EXPECT_EQ(parts.exec.RunProgram("PROG", "", false), launch::kLaunchRan);
    EXPECT_FALSE(parts.arena.Shrunk());
}

TEST_F(SwapTest, AFailedSaveOrShrinkRunsNothingAndLosesNothing) {
    // Two failed launches, one failing the write of the image and one failing the shrink. Neither
    // starts the child, the arena keeps its bytes, and two deletions are recorded between them.
    parts.drives.fail_write = true;
    EXPECT_EQ(parts.exec.RunProgram("PROG", "", false), launch::kLaunchSwapFailed);
    parts.drives.fail_write = false;
    parts.arena.fail_shrink = true;
    EXPECT_EQ(parts.exec.RunProgram("PROG", "", false), launch::kLaunchSwapFailed);
    EXPECT_TRUE(parts.start.runs.empty());
    EXPECT_TRUE(ImageIntact());
    EXPECT_EQ(parts.drives.deleted.size(), 2u);
}

TEST_F(SwapTest, TheStartRequestKeepsTheWholePathAndTail) {
    // Longer than the fixed fields of a DOS start request: nothing is cut.
    const std::string long_path = "./" + std::string(150, 'p');
    // The space splits the tail into two arguments of 130 and 200 characters, and each is kept
    // whole.
    const std::string long_tail = std::string(130, 't') + " " + std::string(200, 'u');
    ASSERT_TRUE(swap.PrepareSwap(kUsed, "./btswap1.$$$"));
    swap.SwapAndRun(long_path, long_tail);
    swap.ReleaseSwap();
    ASSERT_EQ(parts.start.runs.size(), 1u);
    EXPECT_EQ(parts.start.runs[0].path, long_path);
    EXPECT_EQ(parts.start.runs[0].args,
              (std::vector<std::string>{std::string(130, 't'), std::string(200, 'u')}));
}

TEST_F(EmsSwapTest, RestoreFailuresEndTheProgramAndStillReleaseTheSwap) {
    parts.ems.maps_before_failure = 5;  // the five pages out, none back
    EXPECT_EQ(EndedWith([&] { parts.exec.RunProgram("PROG", "", false); }),
              launch::kExitEmsUnmappable);
    EXPECT_EQ(parts.ems.FreePages(), 64);
}

TEST_F(SwapTest, RestoreFailuresEndTheProgramAndStillRemoveTheFile) {
    // The read back fails while the child runs, so the restore ends the program, yet the swap file
    // is still removed.
    parts.start.during_run = [&] { parts.drives.fail_read = true; };
    EXPECT_EQ(EndedWith([&] { parts.exec.RunProgram("PROG", "", false); }),
              launch::kExitSwapFileUnreadable);
    EXPECT_NE(access("btswap1.$$$", F_OK), 0);

    // The second half installs the exit handler before the regrow fails, and the file must again
    // be gone.
    parts.swap.InstallExitHandler();
    parts.start.during_run = [&] { parts.arena.fail_regrow = true; };
    EXPECT_EQ(EndedWith([&] { parts.exec.RunProgram("PROG", "", false); }), launch::kExitNoRegrow);
    EXPECT_NE(access("btswap1.$$$", F_OK), 0);
}

TEST_F(SwapTest, TheExitHandlerReleasesAfterARunTimeErrorAndKeepsTheChain) {
    bool older_ran = false;
    // An older exit procedure is set first, so the chain must still reach it after the swap's
    // handler has released the swap.
    parts.host.exit.SetExitProc([&] { older_ran = true; });
    swap.InstallExitHandler();
    ASSERT_TRUE(swap.PrepareSwap(kUsed, "./btswap1.$$$"));
    parts.host.exit.RunExitChain();  // as the host does for an uncaught error or SIGTERM
    EXPECT_TRUE(older_ran);
    EXPECT_FALSE(swap.disk_in_use);
    EXPECT_NE(access("btswap1.$$$", F_OK), 0);
}

TEST(SwapFileRemoval, ASignalHandlerCanRemoveTheArmedFile) {
    TempWorkDir work;
    platform::PosixDrives drives;
    // The file made here is the one the signal handler is expected to remove.
    const int fd = drives.CreateSwapFile("./btswap1.$$$");
    ASSERT_GE(fd, 0);
    // What a crash or a second SIGTERM runs, from inside its handler.
    std::signal(SIGUSR1, [](int) { platform::RemoveArmedSwapFile(); });
    std::raise(SIGUSR1);
    // The default action is restored so that a later SIGUSR1 does not run this handler.
    std::signal(SIGUSR1, SIG_DFL);
    EXPECT_NE(access("btswap1.$$$", F_OK), 0);
    // The descriptor stays open after the name is removed and is closed only here.
    drives.Close(fd);
}

}  // namespace
}  // namespace tome::testing
