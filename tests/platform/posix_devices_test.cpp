// The POSIX files and printer channel on real files, devices and commands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/posix/files.h"
#include "support/temp_dir.h"

namespace tome::platform {
namespace {

class PosixDevices : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

    std::string Path(const std::string& name) const { return dir_.Path(name); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    tome::testing::TempDir dir_{"tome-devices"};
};

TEST_F(PosixDevices, FilesReportDosErrors) {
    PosixFiles files;
    const std::string secret = Path("secret");
    std::ofstream(secret) << "x";
    chmod(secret.c_str(), 0);
    EXPECT_TRUE(files.Exists(secret));  // exists, even when it cannot be read
    EXPECT_TRUE(files.Exists(dir_.path().string()));
    EXPECT_FALSE(files.Exists(Path("none")));
    EXPECT_FALSE(files.Exists(""));

    int handle = -1;
    EXPECT_EQ(files.Create("", handle), kDosFileNotFound);
    EXPECT_EQ(files.Create(dir_.path().string(), handle), kDosAccessDenied);
    EXPECT_EQ(files.Create(Path("no/such"), handle), kDosFileNotFound);
    EXPECT_EQ(files.Create(secret + "/below", handle), kDosPathNotFound);

    ASSERT_EQ(files.Create(Path("out"), handle), 0);
    EXPECT_EQ(files.Write(handle, "abc"), 0);
    EXPECT_EQ(files.Close(handle), 0);
    EXPECT_EQ(Read(Path("out")), "abc");
    EXPECT_EQ(files.Delete(Path("out")), 0);
    EXPECT_EQ(files.Delete(Path("out")), kDosFileNotFound);
}

TEST_F(PosixDevices, AFullDeviceFailsTheWrite) {
    PosixFiles files;
    int handle = -1;
    ASSERT_EQ(files.Create("/dev/full", handle), 0);
    EXPECT_EQ(files.Write(handle, "abc"), kDosDiskFull);
    files.Close(handle);
}

TEST_F(PosixDevices, PrinterFileIsAppendedAndKept) {
    const std::string lpt = Path("lpt1");
    PosixPrinter printer(lpt.c_str());
    for (const char* job : {"one ", "two"}) {
        ASSERT_TRUE(printer.PrinterReady());
        EXPECT_TRUE(printer.Write(job));
        printer.EndJob();
    }
    EXPECT_EQ(Read(lpt), "one two");

    PosixPrinter nowhere(Path("no/such/lpt1").c_str());
    EXPECT_FALSE(nowhere.PrinterReady());
}

TEST_F(PosixDevices, PrinterCommandIsOneJobPerPrint) {
    const std::string setting =
        "|cat >> '" + Path("jobs") + "'; echo end >> '" + Path("jobs") + "'";
    PosixPrinter printer(setting.c_str());
    for (const char* job : {"one ", "two "}) {
        ASSERT_TRUE(printer.PrinterReady());
        printer.Write(job);
        printer.EndJob();
    }
    EXPECT_EQ(Read(Path("jobs")), "one end\ntwo end\n");
}

// A command that is gone before the print: the writes fail, and the program
// lives on (SIGPIPE would end this test).
TEST_F(PosixDevices, PrinterCommandThatExitsAtOnce) {
    PosixPrinter printer("|exit 0");
    ASSERT_TRUE(printer.PrinterReady());
    // More than the pipe holds: the write waits until the command is gone.
    const std::string page(4 * 1024 * 1024, 'x');
    EXPECT_FALSE(printer.Write(page));
    printer.Flush();
    printer.EndJob();
}

TEST_F(PosixDevices, NamedPipeWithoutReaderIsNotReady) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PosixPrinter printer(fifo.c_str());
    EXPECT_FALSE(printer.PrinterReady());
}

TEST_F(PosixDevices, NoQueueMeansNotReady) {
    setenv("CUPS_SERVER", Path("no-such-socket").c_str(), 1);
    PosixPrinter printer(nullptr);
    EXPECT_FALSE(printer.PrinterReady());
    unsetenv("CUPS_SERVER");
}

}  // namespace
}  // namespace tome::platform
