#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "platform/posix/drives.h"
#include "platform/posix/write_all.h"

namespace tome::platform::terminal_signals {

namespace {

constexpr std::array<int, 4> kTerminatingSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The dispositions the handlers replaced: those the program started with.
// One table for the terminating and the crash signals, whose numbers are
// small, as long as the highest of them: what is written to it fits on a
// page.
constexpr int kReplacedSlots =
    std::max(*std::max_element(kTerminatingSignals.begin(), kTerminatingSignals.end()),
             *std::max_element(kCrashSignals.begin(), kCrashSignals.end())) +
    1;

// The module's state. All of it starts as zero, so none of it lies in the
// program's initialised data, whose page the first write would copy; what
// the handlers and the host touch at start-up lies side by side, the
// alternate stack last.
struct State {
    std::atomic<bool> installed;

    // For each signal number, when it last came: a count that grows with
    // every signal, 0 for none since the host last took it. The host takes
    // them in that order.
    std::atomic<unsigned> came_at[NSIG];
    std::atomic<unsigned> came_count;

    // Set by every handler once its signal is noted, so that looking for
    // signals costs nothing while none came.
    volatile sig_atomic_t wake_pending;

    // The pipe a handler writes a byte to, to wake a poll: made by the first
    // wait that polls, as most sessions never poll.
    volatile sig_atomic_t wake_made;
    int wake_read, wake_write;

    // The terminal the host may be sleeping in a read of, where `reading`;
    // and whether a handler has since made its descriptor non-blocking.
    volatile sig_atomic_t reading;
    volatile sig_atomic_t reading_fd;
    volatile sig_atomic_t read_cut;

    // Set by the first terminating signal until the host takes it; a second
    // one meanwhile means the program is not getting to it, and ends it at
    // once.
    volatile sig_atomic_t terminate_pending;

    // The crash restore: filled by Arm while the handlers cannot use it.
    volatile sig_atomic_t armed;
    int restore_fd;
    std::size_t restore_length;
    struct termios restore_modes;
    char restore_sequence[512];

    struct sigaction replaced_actions[kReplacedSlots];

    // The stack crash handlers run on, so that a stack overflow is handled
    // too. Only a crash touches it.
    alignas(16) char alternate_stack[64 * 1024];
};
static_assert(std::atomic<unsigned>::is_always_lock_free, "a handler notes its signal");

constinit State state{};

}  // namespace

bool IsTerminating(int sig) {
    return std::find(kTerminatingSignals.begin(), kTerminatingSignals.end(), sig) !=
           kTerminatingSignals.end();
}

namespace {

// A read of the terminal returns at once from here on: the one the host
// sleeps in, restarted after the handler, and one it is about to begin.
void CutRead() {
    if (!state.reading || state.read_cut) return;
    const int fd = state.reading_fd;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) state.read_cut = 1;
}

void OnWake(int sig) {
    // A signal ignored when the program started stays ignored; this one came
    // while the handler stood in for the moment before it was put back.
    if (IsTerminating(sig) && state.replaced_actions[sig].sa_handler == SIG_IGN) return;
    const int saved_errno = errno;
    if (IsTerminating(sig)) {
        if (state.terminate_pending) {
            RestoreAfterCrash();
            RemoveArmedSwapFile();
            signal(sig, SIG_DFL);
            raise(sig);
        }
        state.terminate_pending = 1;
    }
    state.came_at[sig] = state.came_count.fetch_add(1) + 1;
    state.wake_pending = 1;
    if (state.wake_made) {
        const unsigned char byte = 1;
        ssize_t ignored = write(state.wake_write, &byte, 1);
        (void)ignored;
    }
    CutRead();
    errno = saved_errno;
}

void OnCrash(int sig, siginfo_t* info, void*) {
    RestoreAfterCrash();
    RemoveArmedSwapFile();
    sigaction(sig, &state.replaced_actions[sig], nullptr);
    // A signal that was sent is sent again; a fault recurs when the handler
    // returns, now meeting the previous disposition.
    if (info->si_code <= 0 || sig == SIGABRT) raise(sig);
}

void CatchWith(int sig, void (*handler)(int), struct sigaction* previous = nullptr) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, previous);
}

// A terminating signal that was ignored when the program started (as under
// nohup) stays ignored. The handler goes in and the old disposition comes
// back in one call, and an ignored one is put back at once.
void CatchTerminating(int sig) {
    CatchWith(sig, OnWake, &state.replaced_actions[sig]);
    if (state.replaced_actions[sig].sa_handler == SIG_IGN)
        sigaction(sig, &state.replaced_actions[sig], nullptr);
}

// Ours, unless the program already has one (a sanitizer's), which is then
// put back.
void UseAlternateStack() {
    stack_t stack = {}, previous;
    stack.ss_sp = state.alternate_stack;
    stack.ss_size = sizeof state.alternate_stack;
    if (sigaltstack(&stack, &previous) == 0 && !(previous.ss_flags & SS_DISABLE))
        sigaltstack(&previous, nullptr);
}

}  // namespace

void Install() {
    // Exchanged, not read first: the first touch of the state's page is a
    // write, which maps it once.
    if (state.installed.exchange(true)) return;
    for (int sig : kTerminatingSignals) CatchTerminating(sig);
    CatchWith(SIGWINCH, OnWake);
    CatchWith(SIGCONT, OnWake);
    UseAlternateStack();
    for (int sig : kCrashSignals) {
        struct sigaction action = {};
        action.sa_sigaction = OnCrash;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, &state.replaced_actions[sig]);
    }
}

int WakeFd() {
    if (!state.wake_made) {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
        state.wake_read = fds[0];
        state.wake_write = fds[1];
        std::atomic_signal_fence(std::memory_order_seq_cst);
        state.wake_made = 1;
    }
    return state.wake_read;
}

// By when each came last: a signal that came twice since the last look is
// one event, in the place of its last coming.
std::vector<int> TakeSignals() {
    std::vector<int> signals;
    if (!state.wake_pending) return signals;
    state.wake_pending = 0;
    if (state.wake_made) {
        unsigned char buffer[64];
        while (read(state.wake_read, buffer, sizeof buffer) > 0) {
        }
    }
    std::array<std::pair<unsigned, int>, NSIG> came;
    std::size_t count = 0;
    for (int sig = 1; sig < NSIG; ++sig)
        if (const unsigned at = state.came_at[sig].exchange(0); at != 0) came[count++] = {at, sig};
    std::sort(came.begin(), came.begin() + static_cast<std::ptrdiff_t>(count));
    for (std::size_t i = 0; i < count; ++i) signals.push_back(came[i].second);
    if (std::any_of(signals.begin(), signals.end(), IsTerminating)) state.terminate_pending = 0;
    return signals;
}

bool Pending() {
    return state.wake_pending != 0;
}

void BeginRead(int fd) {
    state.reading_fd = fd;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    state.reading = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// A handler that runs after `reading` is cleared leaves the descriptor
// alone; one that ran before has set read_cut by now.
void EndRead() {
    const int fd = state.reading_fd;
    state.reading = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!state.read_cut) return;
    state.read_cut = 0;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

void CatchStop(bool on) {
    if (on) {
        CatchWith(SIGTSTP, OnWake);
    } else {
        signal(SIGTSTP, SIG_DFL);
    }
}

void CatchChild(bool on) {
    if (on) {
        CatchWith(SIGCHLD, OnWake);
    } else {
        signal(SIGCHLD, SIG_DFL);
    }
}

void Arm(int fd, const std::string& sequence, const termios& modes) {
    state.armed = 0;
    state.restore_fd = fd;
    state.restore_length = std::min(sequence.size(), sizeof state.restore_sequence);
    std::memcpy(state.restore_sequence, sequence.data(), state.restore_length);
    state.restore_modes = modes;
    state.armed = 1;
}

void Disarm() {
    state.armed = 0;
}

void RestoreAfterCrash() {
    if (!state.armed) return;
    state.armed = 0;
    // A read cut short may have left the descriptor non-blocking.
    const int fd = state.restore_fd;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    WriteAll(fd, std::string_view(state.restore_sequence, state.restore_length));
    tcsetattr(fd, TCSANOW, &state.restore_modes);
}

}  // namespace tome::platform::terminal_signals
