/*
 * Turns the signals the handlers noted into events, sleeps in poll on the wake pipe and the
 * terminal, and feeds terminal bytes to a key decoder stamped with the monotonic time. Wait
 * records in tty_ready_ that the terminal was readable, so ReadInput reads at once without polling
 * first; any event clears that. ReadWaiting brackets a blocking read with BeginRead and EndRead so
 * that a signal ends it.
 */
#include "platform/terminal/waiter.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string_view>
#include <utility>

#include "platform/terminal/signals.h"

namespace tome::platform {

namespace {

// Any signal not listed, such as the terminating ones, means the end of the program.
TerminalEvent EventFor(int sig) {
    switch (sig) {
        case SIGWINCH:
            return {TerminalEvent::kResize, sig};
        case SIGTSTP:
            return {TerminalEvent::kStop, sig};
        case SIGCONT:
            return {TerminalEvent::kContinue, sig};
        case SIGCHLD:
            return {TerminalEvent::kChild, sig};
        default:
            return {TerminalEvent::kEnd, sig};
    }
}

}  // namespace

std::uint64_t MonotonicMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds become milliseconds: 5 s and 250000000 ns give 5250.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
           static_cast<std::uint64_t>(now.tv_nsec / 1000000);
}

// A signal may change what the terminal holds (a stop lets the shell read
// it): input seen before is looked for again.
std::vector<TerminalEvent> TerminalWaiter::TakeEvents() {
    if (!terminal_signals::Pending()) return {};
    std::vector<TerminalEvent> events;
    for (int sig : terminal_signals::TakeSignals()) events.push_back(EventFor(sig));
    if (!events.empty()) tty_ready_ = false;
    return events;
}

// A signal that came before the wake pipe was taken is pending; one that
// comes after writes to it and ends the poll.
std::vector<TerminalEvent> TerminalWaiter::Wait(int timeout_ms, bool keys_too) {
    // Poll ignores a negative wake descriptor; a hang-up on the terminal also sets revents, so the
    // next read sees the terminal end.
    pollfd fds[2] = {{terminal_signals::WakeFd(), POLLIN, 0}, {tty_fd_, POLLIN, 0}};
    if (!terminal_signals::Pending())
        tty_ready_ = poll(fds, keys_too ? 2 : 1, timeout_ms) > 0 && keys_too && fds[1].revents != 0;
    return TakeEvents();
}

bool TerminalWaiter::ReadInput(KeyDecoder& decoder) {
    for (;;) {
        if (!tty_ready_) {
            pollfd ready = {tty_fd_, POLLIN, 0};
            if (poll(&ready, 1, 0) <= 0) return true;
        }
        tty_ready_ = false;
        char buffer[4096];
        const ssize_t n = read(tty_fd_, buffer, sizeof buffer);
        if (n > 0) {
            decoder.Feed(std::string_view(buffer, static_cast<std::size_t>(n)),
                         MonotonicMilliseconds());
            // A read that left room took all there was.
            if (static_cast<std::size_t>(n) < sizeof buffer) return true;
            // A full buffer may have left more behind: loop, polling first since tty_ready_ is now
            // false.
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // End of file or any other error: the terminal has gone away.
        return false;
    }
}

bool TerminalWaiter::ReadWaiting(KeyDecoder& decoder) {
    char buffer[4096];
    ssize_t n = -1;
    int error = EINTR;
    terminal_signals::BeginRead(tty_fd_);
    // Checked after BeginRead: a signal that came before it is seen here, and one that comes after
    // makes the read return at once.
    if (!terminal_signals::Pending()) {
        n = read(tty_fd_, buffer, sizeof buffer);
        error = errno;
    }
    terminal_signals::EndRead();
    tty_ready_ = false;
    if (n > 0) {
        decoder.Feed(std::string_view(buffer, static_cast<std::size_t>(n)),
                     MonotonicMilliseconds());
        return true;
    }
    // error starts as EINTR, so a read skipped for a pending signal reports true.
    return n < 0 && (error == EINTR || error == EAGAIN);
}

void TerminalWaiter::DropKeys() {
    tcflush(tty_fd_, TCIFLUSH);
    tty_ready_ = false;
    keys_dropped_ = true;
}

bool TerminalWaiter::TakeDroppedKeys() {
    return std::exchange(keys_dropped_, false);
}

}  // namespace tome::platform
