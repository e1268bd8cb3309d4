// The arena holding a part of the program's own file in place, as the reader
// holds a large manuscript: the bytes are the file's, changes stay in memory,
// and a shrink and regrow (a child's run) bring the file's bytes back for the
// swap's restore to write over.
#include "platform/memory_arena.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/mapped_file_guard.h"
#include "support/temp_dir.h"

namespace tome::platform {
namespace {

std::vector<std::uint8_t> OwnFile(std::size_t size) {
    std::ifstream in(std::filesystem::read_symlink("/proc/self/exe"), std::ios::binary);
    std::vector<std::uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    return bytes;
}

TEST(MemoryArena, HoldsAPartOfTheProgramsFileInPlace) {
    constexpr std::size_t kOffset = 65536, kSize = 3 * 4096 + 100;
    const std::vector<std::uint8_t> file = OwnFile(kOffset + kSize);
    MemoryArena arena;
    std::string error;
    ASSERT_TRUE(arena.HoldProgramPart(kOffset, kSize, error)) << error;
    EXPECT_EQ(arena.Used(), kSize);
    EXPECT_EQ(std::memcmp(arena.Base(), file.data() + kOffset, kSize), 0);

    arena.Base()[10] ^= 0xFF;  // the reader changes a header byte
    EXPECT_EQ(OwnFile(kOffset + kSize), file) << "the change reached the file";

    ASSERT_TRUE(arena.Shrink(0));
    ASSERT_TRUE(arena.Regrow());
    EXPECT_EQ(std::memcmp(arena.Base(), file.data() + kOffset, kSize), 0);

    MemoryArena other;
    other.TakeOver(arena);
    EXPECT_EQ(arena.Base(), nullptr);
    EXPECT_EQ(other.Used(), kSize);
    EXPECT_EQ(other.Base()[0], file[kOffset]);
}

// How many of the `pages` pages from `base` this process has mapped now.
int PresentPages(const std::uint8_t* base, std::size_t pages) {
    const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    std::vector<std::uint64_t> entries(pages);
    const off_t at = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(base) / 4096 * 8);
    const bool read =
        pread(pagemap, entries.data(), pages * 8, at) == static_cast<ssize_t>(pages * 8);
    close(pagemap);
    int present = 0;
    for (const std::uint64_t entry : entries) present += read && (entry >> 63) != 0;
    return present;
}

std::uint64_t Sum(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += bytes[i];
    return sum;
}

// What a long walk has passed goes back to the system where it comes back as
// it was: the file's pages do; the arena's own memory would come back zeroed,
// so there nothing is given back. Only whole pages go.
TEST(MemoryArena, GivesBackOnlyPagesThatComeBackAsTheyWere) {
    constexpr std::size_t kPage = 4096, kPages = 16;
    ASSERT_EQ(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), kPage);
    const std::vector<std::uint8_t> file = OwnFile(kPage + kPages * kPage);
    MemoryArena part;
    std::string error;
    ASSERT_TRUE(part.HoldProgramPart(kPage, kPages * kPage, error)) << error;
    const std::uint64_t sum = Sum(part.Base(), kPages * kPage);
    ASSERT_EQ(PresentPages(part.Base(), kPages), static_cast<int>(kPages));

    part.LetGo(part.Base() + 100, 4 * kPage);  // three whole pages inside
    EXPECT_EQ(PresentPages(part.Base(), kPages), static_cast<int>(kPages - 3));
    part.LetGo(part.Base(), kPages * kPage);
    EXPECT_EQ(PresentPages(part.Base(), kPages), 0);
    EXPECT_EQ(Sum(part.Base(), kPages * kPage), sum) << "the file's bytes read back";
    EXPECT_EQ(std::memcmp(part.Base(), file.data() + kPage, kPages * kPage), 0);

    MemoryArena own(kPages * kPage);
    std::fill_n(own.Base(), kPages * kPage, 0x5A);
    own.LetGo(own.Base(), kPages * kPage);
    EXPECT_EQ(PresentPages(own.Base(), kPages), static_cast<int>(kPages));
    EXPECT_EQ(Sum(own.Base(), kPages * kPage), 0x5Au * kPages * kPage);
}

// Two pages of the program's data, as the embedded manuscript block is.
alignas(4096) std::uint8_t program_pages[2 * 4096] = {7, 8, 9};

TEST(MemoryArena, HoldsTheProgramsOwnPagesInPlace) {
    constexpr std::size_t kSize = 4096 + 100;
    {
        MemoryArena arena;
        ASSERT_TRUE(arena.HoldInPlace(program_pages, kSize, sizeof program_pages));
        EXPECT_EQ(arena.Base(), program_pages);
        EXPECT_EQ(arena.Used(), kSize);
        arena.Base()[1] = 80;  // the reader changes a header byte
        ASSERT_TRUE(arena.Shrink(0));
        ASSERT_TRUE(arena.Regrow());
        EXPECT_EQ(program_pages[1], 8) << "the pages come back as the program has them";
        arena.Base()[2] = 90;  // the swap's restore writes them again
    }
    EXPECT_EQ(program_pages[2], 90) << "the pages stay the program's after the arena";

    // Where the pages would reach past the room, or the bytes do not start a
    // page, nothing is held: the caller copies.
    MemoryArena arena;
    EXPECT_FALSE(arena.HoldInPlace(program_pages, kSize, 4096));
    EXPECT_FALSE(arena.HoldInPlace(program_pages + 16, 100, 4096));
    EXPECT_EQ(arena.Base(), nullptr);
}

TEST(MemoryArena, RefusesWhatTheFileDoesNotHold) {
    const std::uintmax_t size =
        std::filesystem::file_size(std::filesystem::read_symlink("/proc/self/exe"));
    struct Case {
        const char* name;
        std::uint64_t offset;
        std::size_t size;
    } cases[] = {
        {"past the end", 0, static_cast<std::size_t>(size) + 1},
        {"an offset off the pages", 100, 4096},
        {"nothing", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryArena arena;
        std::string error;
        EXPECT_FALSE(arena.HoldProgramPart(c.offset, c.size, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(arena.Base(), nullptr);
    }
}

// The file under a mapping cut short (as a network file system lets
// happen): a read past its new end ends the program with a message, not
// with a bus error.
TEST(MemoryArenaDeathTest, AFileCutShortUnderTheMappingIsSaid) {
    tome::testing::TempDir dir{"tome-arena"};
    const std::string path = dir.Path("manual");
    std::ofstream(path) << std::string(3 * 4096, 'm');
    const int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    void* mapped = mmap(nullptr, 3 * 4096, PROT_READ, MAP_PRIVATE, fd, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    GuardMappedFile(mapped, 3 * 4096);
    EXPECT_EXIT(
        {
            if (ftruncate(fd, 0) != 0) _exit(2);
            std::printf("%d", static_cast<const volatile char*>(mapped)[2 * 4096]);
        },
        ::testing::ExitedWithCode(1), "the manual's file was changed or cut short");
    UnguardMappedFile(mapped);
    munmap(mapped, 3 * 4096);
    close(fd);
}

}  // namespace
}  // namespace tome::platform
