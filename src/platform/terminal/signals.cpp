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

#include "platform/posix/drives.h"
#include "platform/posix/write_all.h"

namespace tome::platform::terminal_signals {

namespace {

constexpr std::array<int, 4> kTerminatingSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

int wake_read = -1, wake_write = -1;

// Set by every handler once its byte is in the pipe, so that looking for
// signals costs nothing while none came.
volatile sig_atomic_t wake_pending = 0;

// The terminal the host may be sleeping in a read of, or -1; and whether a
// handler has since made its descriptor non-blocking.
volatile sig_atomic_t reading_fd = -1;
volatile sig_atomic_t read_cut = 0;

// Set by the first terminating signal until the host takes it; a second one
// meanwhile means the program is not getting to it, and ends it at once.
volatile sig_atomic_t terminate_pending = 0;

// The crash restore: filled by Arm while the handlers cannot use it.
volatile sig_atomic_t armed = 0;
int restore_fd = -1;
char restore_sequence[512];
std::size_t restore_length = 0;
struct termios restore_modes;

// The dispositions the handlers replaced: those the program started with.
// One table for the terminating and the crash signals, whose numbers are
// small, as long as the highest of them: what is written to it fits on a
// page.
constexpr int kReplacedSlots =
    std::max(*std::max_element(kTerminatingSignals.begin(), kTerminatingSignals.end()),
             *std::max_element(kCrashSignals.begin(), kCrashSignals.end())) +
    1;
struct sigaction replaced_actions[kReplacedSlots];

// The stack crash handlers run on, so that a stack overflow is handled too.
alignas(16) char alternate_stack[64 * 1024];

}  // namespace

bool IsTerminating(int sig) {
    return std::find(kTerminatingSignals.begin(), kTerminatingSignals.end(), sig) !=
           kTerminatingSignals.end();
}

namespace {

// A read of the terminal returns at once from here on: the one the host
// sleeps in, restarted after the handler, and one it is about to begin.
void CutRead() {
    const int fd = reading_fd;
    if (fd < 0 || read_cut) return;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) read_cut = 1;
}

void OnWake(int sig) {
    // A signal ignored when the program started stays ignored; this one came
    // while the handler stood in for the moment before it was put back.
    if (IsTerminating(sig) && replaced_actions[sig].sa_handler == SIG_IGN) return;
    const int saved_errno = errno;
    if (IsTerminating(sig)) {
        if (terminate_pending) {
            RestoreAfterCrash();
            RemoveArmedSwapFile();
            signal(sig, SIG_DFL);
            raise(sig);
        }
        terminate_pending = 1;
    }
    const unsigned char byte = static_cast<unsigned char>(sig);
    ssize_t ignored = write(wake_write, &byte, 1);
    (void)ignored;
    wake_pending = 1;
    CutRead();
    errno = saved_errno;
}

void OnCrash(int sig, siginfo_t* info, void*) {
    RestoreAfterCrash();
    RemoveArmedSwapFile();
    sigaction(sig, &replaced_actions[sig], nullptr);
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
    CatchWith(sig, OnWake, &replaced_actions[sig]);
    if (replaced_actions[sig].sa_handler == SIG_IGN)
        sigaction(sig, &replaced_actions[sig], nullptr);
}

// Ours, unless the program already has one (a sanitizer's), which is then
// put back.
void UseAlternateStack() {
    stack_t stack = {}, previous;
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    if (sigaltstack(&stack, &previous) == 0 && !(previous.ss_flags & SS_DISABLE))
        sigaltstack(&previous, nullptr);
}

}  // namespace

void Install() {
    if (wake_read >= 0) return;
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    wake_read = fds[0];
    wake_write = fds[1];
    for (int sig : kTerminatingSignals) CatchTerminating(sig);
    CatchWith(SIGWINCH, OnWake);
    CatchWith(SIGCONT, OnWake);
    UseAlternateStack();
    for (int sig : kCrashSignals) {
        struct sigaction action = {};
        action.sa_sigaction = OnCrash;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, &replaced_actions[sig]);
    }
}

int WakeFd() {
    return wake_read;
}

std::vector<int> TakeSignals() {
    std::vector<int> signals;
    if (!wake_pending) return signals;
    wake_pending = 0;
    unsigned char buffer[64];
    ssize_t n;
    while ((n = read(wake_read, buffer, sizeof buffer)) > 0)
        for (ssize_t i = 0; i < n; ++i) signals.push_back(buffer[i]);
    if (std::any_of(signals.begin(), signals.end(), IsTerminating)) terminate_pending = 0;
    return signals;
}

bool Pending() {
    return wake_pending != 0;
}

void BeginRead(int fd) {
    reading_fd = fd;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// A handler that runs after reading_fd is cleared leaves the descriptor
// alone; one that ran before has set read_cut by now.
void EndRead() {
    const int fd = reading_fd;
    reading_fd = -1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!read_cut) return;
    read_cut = 0;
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
    armed = 0;
    restore_fd = fd;
    restore_length = std::min(sequence.size(), sizeof restore_sequence);
    std::memcpy(restore_sequence, sequence.data(), restore_length);
    restore_modes = modes;
    armed = 1;
}

void Disarm() {
    armed = 0;
}

void RestoreAfterCrash() {
    if (!armed) return;
    armed = 0;
    // A read cut short may have left the descriptor non-blocking.
    const int flags = fcntl(restore_fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(restore_fd, F_SETFL, flags & ~O_NONBLOCK);
    WriteAll(restore_fd, std::string_view(restore_sequence, restore_length));
    tcsetattr(restore_fd, TCSANOW, &restore_modes);
}

}  // namespace tome::platform::terminal_signals
