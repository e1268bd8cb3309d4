// T and P stopped with Esc while the destination takes its bytes slowly or
// not at all: what the name stands for stays, and the reader answers at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"
#include "support/temp_dir.h"

namespace tome::e2e {
namespace {

// Far more than a pipe or a terminal holds.
const std::string& LongManual() {
    static const BoundReader manual([] {
        std::string source = "@title Long output manuscript\n@output both\n";
        for (int i = 1; i <= 1800; ++i)
            source += "Line " + std::to_string(i) + " of a manuscript long enough to be stopped\n";
        return source;
    }());
    return manual.path();
}

// Reads a little from fd every few milliseconds until stopped: a destination
// that takes its bytes slowly.
class SlowReader {
  public:
    explicit SlowReader(int fd) : fd_(fd), thread_([this] { Run(); }) {}
    ~SlowReader() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }

  private:
    void Run() {
        char buffer[64];
        while (!stop_) {
            pollfd in = {fd_, POLLIN, 0};
            if (poll(&in, 1, 10) > 0 && read(fd_, buffer, sizeof buffer) < 0) continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class OutputStop : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(LongManual().empty()) << "tome-bind failed";
        ASSERT_FALSE(temp_.path().empty());
        dir_ = temp_.path().string();
    }

    SessionOptions Session(const std::string& lpt1 = "") {
        SessionOptions options;
        options.program = LongManual();
        options.env["TOME_LPT1"] = lpt1.empty() ? dir_ + "/lpt1" : lpt1;
        return options;
    }

    tome::testing::TempDir temp_{"tome-stop"};
    std::string dir_;
};

// Esc while sending to a device node, a named pipe and a link to the pipe:
// none of them is removed (the pipe's reader is slow, so Esc comes between
// lines).
TEST_F(OutputStop, EscDuringSendRemovesNoDeviceNoPipeNoLink) {
    for (const std::string kind : {"fifo", "link", "device"}) {
        const std::string fifo = dir_ + "/fifo";
        std::string name = dir_ + "/" + kind;
        unlink(fifo.c_str());
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        int reader_fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        mode_t type = S_IFIFO;
        if (kind == "link") {
            ASSERT_EQ(symlink(fifo.c_str(), name.c_str()), 0);
            type = S_IFLNK;
        } else if (kind == "device") {
            // The node of a terminal that only the slow reader reads. (A
            // node made elsewhere for it cannot be opened; nodes that can be
            // made are tested with the files service.)
            close(reader_fd);
            reader_fd = posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(reader_fd, 0);
            ASSERT_EQ(grantpt(reader_fd), 0);
            ASSERT_EQ(unlockpt(reader_fd), 0);
            name = ptsname(reader_fd);
            type = S_IFCHR;
        }
        SlowReader slow(reader_fd);
        TerminalSession session(Session());
        ASSERT_TRUE(session.WaitForText("Line 1 ")) << session.ScreenText();
        session.Send("TW");
        ASSERT_TRUE(session.WaitForText("Filename to send to:")) << session.ScreenText();
        session.Send(name + "\r");
        ASSERT_TRUE(session.WaitForText("File already exists")) << session.ScreenText();
        session.Send("Y");
        ASSERT_TRUE(session.WaitForText(". . . sending text to")) << kind << session.ScreenText();
        session.Send("\x1b");
        EXPECT_TRUE(session.WaitForText("<Q>uit")) << kind << session.ScreenText();
        struct stat st;
        ASSERT_EQ(lstat(name.c_str(), &st), 0) << kind << " was removed";
        EXPECT_EQ(st.st_mode & S_IFMT, type) << kind;
        EXPECT_EQ(lstat(fifo.c_str(), &st), 0) << kind;
    }
}

// A printer command that never reads: the banner shows, stands again after
// a resize, and Esc ends the print while the command still runs, rather
// than after it.
TEST_F(OutputStop, EscEndsAPrintToACommandThatNeverReads) {
    const std::string pid_file = dir_ + "/command.pid";
    TerminalSession session(Session("|echo $$ > " + pid_file + "; exec sleep 600"));
    ASSERT_TRUE(session.WaitForText("Line 1 ")) << session.ScreenText();
    session.Send("P");
    ASSERT_TRUE(session.WaitForText("dot matrix compatible")) << session.ScreenText();
    session.Send("EW\r\r\r");
    ASSERT_TRUE(session.WaitForText("PRINTING (press Esc to cancel)")) << session.ScreenText();
    session.Resize(30, 80);
    EXPECT_TRUE(session.WaitForRow(30, "  PRINTING (press Esc to cancel)")) << session.ScreenText();
    pid_t command = 0;
    ASSERT_TRUE(session.WaitFor([&] { return bool(std::ifstream(pid_file) >> command); }));
    session.Send("\x1b");
    EXPECT_TRUE(session.WaitForText("<Q>uit")) << session.ScreenText();
    EXPECT_EQ(kill(command, 0), 0) << "the print waited for its command to end";
    EXPECT_EQ(session.ScreenText().find("Press Esc"), std::string::npos) << session.ScreenText();
    kill(command, SIGKILL);
}

}  // namespace
}  // namespace tome::e2e
