// tome-bind given hostile inputs and outputs: devices, FIFOs, directories,
// the same file under another name, a full disk. Each is refused with a
// clear message and leaves every file as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "viewer/embedded_image.h"
#include "writer/bind/bind_command.h"

namespace tome::writer {
namespace {

namespace fs = std::filesystem;

// What a directory holds: each name with its kind, permission bits and, for
// a regular file, its bytes.
using Snapshot = std::map<std::string, std::string>;

std::string Describe(const fs::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return "missing";
    std::ostringstream out;
    out << std::oct << st.st_mode << ' ';
    if (S_ISLNK(st.st_mode)) out << "-> " << fs::read_symlink(path).string();
    if (S_ISREG(st.st_mode)) out << std::ifstream(path, std::ios::binary).rdbuf();
    return out.str();
}

class HostileBindTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tome-hostile-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "dir");
        self_ = fs::read_symlink("/proc/self/exe").string();
        Write("s.txt", "a source\n");
        Write("art.ans", "\x1b[31mart\r\n");
        Write("a.txt", "@ansi art.ans\n");
        Write("zero.txt", "@ansi /dev/zero\n");
        Write("fifo.txt", "@ansi fifo\n");
        Write("dir.txt", "@ansi dir\n");
        Write("old", "old");
        const std::string forged =
            std::string("@title {x7F}") + (viewer::kMarkerHead + 1) + " block v1{x1A}{xFE}\n";
        Write("forged.txt", forged + "x\n");
        // Large enough to be carried behind the reader rather than in it.
        std::string forged_large = forged;
        for (int i = 0; i <= 16800; ++i) forged_large += "x\n";
        Write("forged-large.txt", forged_large);
        fs::create_hard_link(dir_ / "s.txt", dir_ / "hard");
        fs::create_symlink("s.txt", dir_ / "soft");
        fs::create_symlink("nowhere", dir_ / "dangling");
        fs::create_symlink("/dev/null", dir_ / "null");
        ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
        have_device_ = mknod(Path("device").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
        ASSERT_EQ(Run({Path("s.txt"), "-o", Path("bound"), "--reader", self_}), 0) << err_;
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    Snapshot Take() const {
        Snapshot files;
        for (const auto& entry : fs::directory_iterator(dir_))
            files[entry.path().filename()] = Describe(entry.path());
        return files;
    }
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "tome-bind");
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        std::ostringstream out, err;
        std::streambuf* saved_out = std::cout.rdbuf(out.rdbuf());
        std::streambuf* saved_err = std::cerr.rdbuf(err.rdbuf());
        const int code = RunBindCommand(static_cast<int>(args.size()), argv.data());
        std::cout.rdbuf(saved_out);
        std::cerr.rdbuf(saved_err);
        err_ = err.str();
        return code;
    }

    fs::path dir_;
    std::string self_, err_;
    bool have_device_ = false;
};

TEST_F(HostileBindTest, RefusedInvocationsLeaveEveryFileAsItWas) {
    struct Case {
        std::vector<std::string> args;  // names in the test directory, or options
        std::string message;
        bool needs_device = false;
    };
    const std::vector<Case> cases = {
        {{"s.txt", "-o", "device"}, "device: is a character device, not a regular file", true},
        {{"s.txt", "-o", "fifo"}, "fifo: is a FIFO, not a regular file"},
        {{"s.txt", "-o", "dir"}, "dir: is a directory, not a regular file"},
        {{"s.txt", "-o", "null"}, "null: is a character device"},
        {{"s.txt", "-o", "dangling"}, "dangling is a symbolic link that leads nowhere"},
        {{"s.txt", "-o", "/dev/full"}, "/dev/full: is a character device"},
        {{"s.txt", "-o", "s.txt"}, "s.txt: is the same file as the input"},
        {{"s.txt", "-o", "hard"}, "hard: is the same file as the input"},
        {{"s.txt", "-o", "soft"}, "soft: is the same file as the input"},
        {{"soft", "-o", "hard"}, "hard: is the same file as the input"},
        {{"a.txt", "-o", "art.ans"}, "art.ans: is the same file as the art file"},
        {{"--image", "bound", "-o", "bound"}, "is the same file as the input"},
        {{"--dump", "bound", "-o", "bound"}, "is the same file as the input"},
        {{"--extract", "bound", "-o", "bound"}, "is the same file as the input"},
        {{"s.txt", "-o", "bound", "--reader", "bound"}, "bound: is the same file as the reader"},
        {{"--image", "s.txt", "-o", "bound", "--reader", "bound"},
         "is the same file as the reader"},
        {{"dir", "-o", "out"}, "dir: is a directory, not a regular file"},
        {{"fifo", "-o", "out"}, "fifo: is a FIFO, not a regular file"},
        {{"--image", "dir", "-o", "out"}, "dir: is a directory"},
        {{"--image", "s.txt", "-o", "out"}, "an image has 101458 bytes, not 9"},
        {{"--dump", "dir"}, "dir: is a directory"},
        {{"--extract", "fifo", "-o", "out"}, "fifo: is a FIFO"},
        {{"s.txt", "-o", "out", "--reader", "dir"}, "dir: is a directory"},
        {{"zero.txt", "-o", "out"},
         "zero.txt:1:7: cannot read the art file /dev/zero: is a "
         "character device"},
        {{"fifo.txt", "-o", "out"}, "fifo.txt:1:7: cannot read the art file"},
        {{"dir.txt", "-o", "out"}, "dir.txt:1:7: cannot read the art file"},
        {{"forged.txt", "-o", "out"}, "the manuscript holds the manuscript block's marker"},
        {{"forged-large.txt", "-o", "out"}, "the manuscript holds the manuscript block's marker"},
        {{"missing.txt", "-o", "out"}, "missing.txt: No such file or directory"},
        {{"s.txt/x", "-o", "out"}, "s.txt/x: Not a directory"},
        {{"s.txt", "-o", "missing/out"}, "cannot create a file beside"},
    };
    const Snapshot before = Take();
    for (const Case& c : cases) {
        if (c.needs_device && !have_device_) {
            std::cout << "not run without mknod: " << c.message << "\n";
            continue;
        }
        std::vector<std::string> args;
        for (const std::string& arg : c.args)
            args.push_back(arg[0] == '-' || arg[0] == '/' ? arg : Path(arg));
        if (c.args[0] != "--dump" && c.args[0] != "--extract" &&
            std::find(args.begin(), args.end(), "--reader") == args.end()) {
            args.push_back("--reader");
            args.push_back(self_);
        }
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(Run(args), 1);
        EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
        EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
        EXPECT_EQ(Take(), before);
    }
}

TEST_F(HostileBindTest, AFullDiskLeavesTheOldFile) {
    const Snapshot before = Take();
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const rlimit small{4096, saved.rlim_max};
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_EQ(Run({Path("s.txt"), "-o", Path("old"), "--reader", self_}), 1);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_NE(err_.find("cannot write"), std::string::npos) << err_;
    EXPECT_EQ(Take(), before);
}

TEST_F(HostileBindTest, NoPermission) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    const Snapshot before = Take();
    fs::permissions(dir_ / "s.txt", fs::perms::none);
    EXPECT_EQ(Run({Path("s.txt"), "-o", Path("out"), "--reader", self_}), 1);
    EXPECT_NE(err_.find("Permission denied"), std::string::npos) << err_;
    fs::permissions(dir_ / "s.txt", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(dir_ / "dir", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Run({Path("s.txt"), "-o", Path("dir/out"), "--reader", self_}), 1);
    EXPECT_NE(err_.find("Permission denied"), std::string::npos) << err_;
    fs::permissions(dir_ / "dir", fs::perms::owner_all);
    EXPECT_EQ(Take(), before);
}

TEST_F(HostileBindTest, ReplacingKeepsPermissionsAndWritesThroughALink) {
    fs::permissions(dir_ / "old",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("old", dir_ / "link");
    ASSERT_EQ(Run({"--dump", Path("bound"), "-o", Path("link")}), 0) << err_;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
    const std::string old = Describe(dir_ / "old");
    EXPECT_EQ(old.rfind("100640 @title\n", 0), 0u) << old;
    EXPECT_TRUE(old.ends_with("\na source\n")) << old;
    ASSERT_EQ(Run({Path("s.txt"), "-o", Path("old"), "--reader", self_}), 0) << err_;
    EXPECT_EQ(fs::status(dir_ / "old").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec |
                  fs::perms::group_read | fs::perms::group_exec);
}

}  // namespace
}  // namespace tome::writer
