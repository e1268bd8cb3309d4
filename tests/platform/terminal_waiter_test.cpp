// The wait for a key as a read of the terminal: input, a signal while the
// read sleeps, one that came before it, and a terminal that went away; the
// poll's wake by a signal, and the order signals come in; on a
// pseudo-terminal of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/waiter.h"

namespace tome::platform {
namespace {

class PseudoTerminal {
  public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        // Keys one by one, as the reader sets its terminal.
        termios modes;
        if (slave_ >= 0 && tcgetattr(slave_, &modes) == 0) {
            cfmakeraw(&modes);
            tcsetattr(slave_, TCSANOW, &modes);
        }
    }
    ~PseudoTerminal() {
        CloseMaster();
        if (slave_ >= 0) close(slave_);
    }
    void CloseMaster() {
        if (master_ >= 0) close(master_);
        master_ = -1;
    }
    int master() const { return master_; }
    int slave() const { return slave_; }
    bool Blocking() const { return (fcntl(slave_, F_GETFL) & O_NONBLOCK) == 0; }

  private:
    int master_ = -1;
    int slave_ = -1;
};

bool HasResize(const std::vector<TerminalEvent>& events) {
    for (const TerminalEvent& event : events)
        if (event.kind == TerminalEvent::kResize) return true;
    return false;
}

class TerminalWaiterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        terminal_signals::Install();
        ASSERT_GE(tty_.slave(), 0);
        waiter_.TakeEvents();
    }

    PseudoTerminal tty_;
    TerminalWaiter waiter_{tty_.slave()};
    KeyDecoder decoder_{FunctionKeyLayout::kLinux, true};
};

TEST_F(TerminalWaiterTest, InputEndsTheReadAndReachesTheDecoder) {
    ASSERT_EQ(write(tty_.master(), "a", 1), 1);
    EXPECT_TRUE(waiter_.ReadWaiting(decoder_));
    ASSERT_TRUE(decoder_.HasKey());
    EXPECT_EQ(decoder_.TakeKey(), 'a');
}

// The signal comes to this thread while it sleeps in the read; the read
// returns with no input, and the descriptor is blocking again after it.
TEST_F(TerminalWaiterTest, SignalWhileSleepingEndsTheRead) {
    const pthread_t reader = pthread_self();
    std::thread resize([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pthread_kill(reader, SIGWINCH);
    });
    EXPECT_TRUE(waiter_.ReadWaiting(decoder_));
    resize.join();
    EXPECT_FALSE(decoder_.HasKey());
    EXPECT_TRUE(HasResize(waiter_.TakeEvents()));
    EXPECT_TRUE(tty_.Blocking());
}

TEST_F(TerminalWaiterTest, SignalBeforeTheReadIsNotSleptThrough) {
    raise(SIGWINCH);
    EXPECT_TRUE(waiter_.ReadWaiting(decoder_));
    EXPECT_TRUE(HasResize(waiter_.TakeEvents()));
    EXPECT_TRUE(tty_.Blocking());
}

// The poll's wake pipe is made by the first wait that polls: a signal that
// came before it is not slept through, one that comes during the poll ends
// it.
TEST_F(TerminalWaiterTest, SignalBeforeTheFirstPollIsNotSleptThrough) {
    raise(SIGWINCH);
    EXPECT_TRUE(HasResize(waiter_.Wait(60000, false)));
}

TEST_F(TerminalWaiterTest, SignalWhilePollingEndsThePoll) {
    const pthread_t reader = pthread_self();
    std::thread resize([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pthread_kill(reader, SIGWINCH);
    });
    const std::vector<TerminalEvent> events = waiter_.Wait(-1, true);
    resize.join();
    EXPECT_TRUE(HasResize(events));
}

// A signal that came twice since the last look is one event, in the place
// of its last coming.
TEST_F(TerminalWaiterTest, SignalsComeInTheOrderTheyLastCame) {
    raise(SIGWINCH);
    raise(SIGCONT);
    raise(SIGWINCH);
    std::vector<TerminalEvent::Kind> kinds;
    for (const TerminalEvent& event : waiter_.TakeEvents()) kinds.push_back(event.kind);
    EXPECT_EQ(kinds,
              (std::vector<TerminalEvent::Kind>{TerminalEvent::kContinue, TerminalEvent::kResize}));
}

TEST_F(TerminalWaiterTest, TerminalGoneEndsTheWait) {
    tty_.CloseMaster();
    EXPECT_FALSE(waiter_.ReadWaiting(decoder_));
}

}  // namespace
}  // namespace tome::platform
