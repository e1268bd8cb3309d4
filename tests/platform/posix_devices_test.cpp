// The POSIX files and printer channel on real files, devices and commands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

    // One print as the reader makes it: written, taken out in short waits,
    // closed, and its command waited for.
    static PrintOutcome Print(PosixPrinter& printer, std::string_view bytes) {
        printer.Write(bytes);
        for (int i = 0; i < 400 && printer.Held() > 0; ++i) printer.WaitForPrinter(50);
        printer.CloseJob(false);
        for (int i = 0; i < 400 && printer.Outcome() == PrintOutcome::kRunning; ++i)
            printer.WaitForPrinter(50);
        const PrintOutcome outcome = printer.Outcome();
        printer.EndJob();
        return outcome;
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
    std::size_t written = 0;
    EXPECT_EQ(files.Write(handle, "abc", written), 0);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(files.Close(handle), 0);
    EXPECT_EQ(Read(Path("out")), "abc");
}

// A send stopped with Esc takes away only the regular file that the name
// itself stands for; what a link, a device or a pipe leads to stays.
TEST_F(PosixDevices, DiscardRemovesOnlyTheRegularFileWritten) {
    const std::string target = Path("target"), fifo = Path("fifo"), device = Path("null");
    std::ofstream(target) << "kept";
    ASSERT_EQ(symlink(target.c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const bool have_device = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    struct Case {
        std::string name;
        bool removed;
    } cases[] = {
        {Path("new"), true}, {target, true}, {Path("link"), false}, {fifo, false}, {device, false}};
    for (const Case& c : cases) {
        if (c.name == device && !have_device) continue;  // no right to make device nodes
        // The pipe needs a reader to be created at all.
        const int reader = c.name == fifo ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        PosixFiles files;
        int handle = -1;
        ASSERT_EQ(files.Create(c.name, handle), 0) << c.name;
        std::size_t written = 0;
        files.Write(handle, "partial", written);
        EXPECT_EQ(files.Discard(handle, c.name) == 0, c.removed) << c.name;
        struct stat st;
        EXPECT_EQ(lstat(c.name.c_str(), &st) == 0, !c.removed) << c.name;
        EXPECT_EQ(fcntl(handle, F_GETFD), -1) << "closed: " << c.name;
        if (reader >= 0) close(reader);
        if (c.name == target) std::ofstream(target) << "kept";
    }
    EXPECT_EQ(Read(target), "partial");  // written through the link, not removed

    // A name that came to stand for another file meanwhile keeps that file.
    PosixFiles files;
    int handle = -1;
    ASSERT_EQ(files.Create(Path("moved"), handle), 0);
    ASSERT_EQ(rename(target.c_str(), Path("moved").c_str()), 0);
    EXPECT_NE(files.Discard(handle, Path("moved")), 0);
    EXPECT_EQ(Read(Path("moved")), "partial");
}

// A named pipe that nobody reads cannot be created; open() does not wait.
TEST_F(PosixDevices, NamedPipeWithoutReaderCannotBeCreated) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PosixFiles files;
    int handle = -1;
    EXPECT_NE(files.Create(fifo, handle), 0);
    EXPECT_EQ(handle, -1);
}

// A pipe whose reader stops reading takes what fits and no more, without
// a wait, and one whose reader has gone fails the write instead of ending
// the program.
TEST_F(PosixDevices, ANamedPipeNeverHoldsTheWriterUp) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    PosixFiles files;
    int handle = -1;
    ASSERT_EQ(files.Create(fifo, handle), 0);
    const std::string bytes(4 << 20, 'x');
    std::size_t written = 0;
    EXPECT_EQ(files.Write(handle, bytes, written), 0);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, bytes.size());
    files.WaitToWrite(handle, 0);
    close(reader);
    EXPECT_NE(files.Write(handle, bytes, written), 0);
    files.Close(handle);
}

// A pseudo-terminal's controlling end and the name of the other; -1 when
// the system has none to give.
int OpenTerminal(std::string& name) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    name = ptsname(master);
    return master;
}

// Whatever name reaches the reader's own terminal is no file to write the
// text into; another terminal is a device like any other.
TEST_F(PosixDevices, TheReadersOwnTerminalCannotBeCreated) {
    std::string own, other;
    const int own_master = OpenTerminal(own), other_master = OpenTerminal(other);
    ASSERT_GE(own_master, 0);
    ASSERT_GE(other_master, 0);
    // The reader's session, in a child: the first terminal becomes its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setsid() < 0) _exit(10);
        const int opened = open(own.c_str(), O_RDWR);
        if (opened < 0) _exit(11);
        PosixFiles files;
        int failures = 0;
        for (const std::string& name :
             {own, std::string("/dev/tty"), "/proc/self/fd/" + std::to_string(opened)}) {
            int handle = -1;
            failures += files.Create(name, handle) != kDosAccessDenied || handle != -1;
        }
        int handle = -1;
        failures += files.Create(other, handle) != 0;
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "names taken that should be refused, or refused";
    close(own_master);
    close(other_master);
}

// Names are typed in code page 437, or in UTF-8 in a Unicode manual, and
// made in the host's character set.
TEST_F(PosixDevices, NamesAreMadeInTheHostsCharacterSet) {
    struct Case {
        std::string typed, codeset, host;
    } cases[] = {
        {"plain.txt", "UTF-8", "plain.txt"},
        {"r\x82sum\x82.txt", "UTF-8", "r\xc3\xa9sum\xc3\xa9.txt"},  // résumé
        {"\xab \x9c \xe1", "UTF-8", "\xc2\xbd \xc2\xa3 \xc3\x9f"},  // ½ £ ß
        {"\xc4\xb3", "UTF-8", "\xe2\x94\x80\xe2\x94\x82"},          // box lines
        {"r\x82sum\x82.txt", "ANSI_X3.4-1968", "r\xc3\xa9sum\xc3\xa9.txt"},
        {"", "UTF-8", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(HostFileName(c.typed, c.codeset), c.host) << c.typed;
    // Typed in UTF-8, a malformed byte as U+FFFD.
    EXPECT_EQ(HostFileName("Übermaß 日本.txt", "UTF-8", true), "Übermaß 日本.txt");
    EXPECT_EQ(HostFileName("\xc4\xb3 \x82", "UTF-8", true), "ĳ \xef\xbf\xbd");

    PosixFiles files;
    int handle = -1;
    const std::string typed = Path("r\x82sum\x82.txt");
    ASSERT_EQ(files.Create(typed, handle), 0);
    files.Close(handle);
    EXPECT_TRUE(files.Exists(typed));
    struct stat st;
    EXPECT_EQ(stat(Path("r\xc3\xa9sum\xc3\xa9.txt").c_str(), &st), 0) << "made in UTF-8";
}

TEST_F(PosixDevices, AFullDeviceFailsTheWrite) {
    PosixFiles files;
    int handle = -1;
    ASSERT_EQ(files.Create("/dev/full", handle), 0);
    std::size_t written = 0;
    EXPECT_EQ(files.Write(handle, "abc", written), kDosDiskFull);
    files.Close(handle);
}

TEST_F(PosixDevices, PrinterFileIsAppendedAndKept) {
    const std::string lpt = Path("lpt1");
    PosixPrinter printer(lpt.c_str());
    for (const char* job : {"one ", "two"}) {
        ASSERT_TRUE(printer.PrinterReady());
        EXPECT_EQ(Print(printer, job), PrintOutcome::kPrinted);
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
        EXPECT_EQ(Print(printer, job), PrintOutcome::kPrinted);
    }
    EXPECT_EQ(Read(Path("jobs")), "one end\ntwo end\n");
}

// What a print comes to on real destinations and commands. The writes never
// wait; the print is taken out in short waits, as the reader does.
TEST_F(PosixDevices, PrintOutcomes) {
    const std::string plain = Path("plain");
    std::ofstream(plain) << "not a program";
    const std::string page(1024 * 1024, 'x');
    struct Case {
        std::string setting;
        PrintOutcome outcome;
    } cases[] = {
        {"|cat > '" + Path("out") + "'", PrintOutcome::kPrinted},
        {"/dev/full", PrintOutcome::kWriteFailed},
        {"|exit 0",
         PrintOutcome::kWriteFailed},  // gone before the print: SIGPIPE would end this test
        {"|/no/such/command", PrintOutcome::kCommandNotFound},
        {"|'" + plain + "'", PrintOutcome::kCommandCannotRun},
    };
    for (const Case& c : cases) {
        PosixPrinter printer(c.setting.c_str());
        ASSERT_TRUE(printer.PrinterReady()) << c.setting;
        EXPECT_EQ(Print(printer, page), c.outcome) << c.setting;
    }
    EXPECT_EQ(Read(Path("out")).size(), page.size());
}

// A printer that takes nothing (a pipe nobody reads) never holds up a write.
TEST_F(PosixDevices, WritesNeverWaitForThePrinter) {
    PosixPrinter printer("|sleep 20");
    ASSERT_TRUE(printer.PrinterReady());
    EXPECT_TRUE(printer.Write(std::string(1024 * 1024, 'x')));
    EXPECT_GT(printer.Held(), 0u);
    printer.WaitForPrinter(10);
    printer.CloseJob(true);
    EXPECT_EQ(printer.Held(), 0u);
    EXPECT_EQ(printer.Outcome(), PrintOutcome::kRunning);
    printer.EndJob();  // it ends by itself
}

TEST_F(PosixDevices, NamedPipeWithoutReaderIsNotReady) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PosixPrinter printer(fifo.c_str());
    EXPECT_FALSE(printer.PrinterReady());
}

// A print server that takes the question and never answers: the printer is
// not ready, and the server has been given up on and ended, rather than
// waited for without end.
TEST_F(PosixDevices, ASilentPrintServerMeansNotReady) {
    const std::string lpstat = Path("lpstat");
    std::ofstream(lpstat) << "#!/bin/sh\necho $$ > " << Path("server.pid") << "\nexec sleep 600\n";
    chmod(lpstat.c_str(), 0755);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir_.path().string() + ":" + path).c_str(), 1);
    PosixPrinter printer(nullptr);
    EXPECT_FALSE(printer.PrinterReady());
    setenv("PATH", path.c_str(), 1);
    pid_t server = 0;
    ASSERT_TRUE(std::ifstream(Path("server.pid")) >> server) << "the server was never asked";
    EXPECT_NE(kill(server, 0), 0) << "the silent server is still running";
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(PosixDevices, NoQueueMeansNotReady) {
    setenv("CUPS_SERVER", Path("no-such-socket").c_str(), 1);
    PosixPrinter printer(nullptr);
    EXPECT_FALSE(printer.PrinterReady());
    unsetenv("CUPS_SERVER");
}

}  // namespace
}  // namespace tome::platform
