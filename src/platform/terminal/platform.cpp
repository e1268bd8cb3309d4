#include "platform/terminal/platform.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "platform/terminal/probe.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/signals.h"
#include "platform/posix/write_all.h"

namespace tome::platform {

namespace {

TerminalPlatform* current_platform = nullptr;
std::terminate_handler previous_terminate = nullptr;

// An uncaught exception or std::terminate: the exit chain still runs (the
// terminal is given back at its end), then the usual report and abort.
void OnTerminate() {
    static bool running = false;
    if (current_platform && !running) {
        running = true;
        try {
            current_platform->services().exit.RunExitChain();
        } catch (...) {
        }
    }
    terminal_signals::RestoreAfterCrash();
    if (previous_terminate) previous_terminate();
    std::abort();
}

int ScreenRowsFor(int terminal_rows) {
    return std::clamp(terminal_rows, TerminalPlatform::kMinRows, kMaxScreenRows);
}

bool NoColourWanted() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

ColourDepth DepthFor(const TerminalProbe& probe, Adapter adapter) {
    if (adapter == Adapter::kMda) return ColourDepth::kMonochrome;
    return probe.colours >= 16 ? ColourDepth::kSixteen : ColourDepth::kEight;
}

}  // namespace

std::unique_ptr<TerminalPlatform> TerminalPlatform::Open() {
    const TerminalProbe probe = ProbeTerminal();
    const bool colour = probe.colours >= 8 && !NoColourWanted();
    return std::unique_ptr<TerminalPlatform>(
        new TerminalPlatform(probe, colour ? Adapter::kVga : Adapter::kMda));
}

TerminalPlatform::TerminalPlatform(const TerminalProbe& probe, Adapter adapter)
    : terminfo_(probe.terminfo),
      tty_fd_(probe.fd),
      term_(probe.term),
      problem_(probe.problem),
      utf8_(probe.utf8),
      window_controls_(probe.window_controls),
      depth_(DepthFor(probe, adapter)),
      term_rows_(probe.rows),
      term_cols_(probe.cols),
      decoder_(FunctionKeyLayoutOf(probe.term), probe.utf8),
      display_(*this, ScreenRowsFor(probe.rows), adapter),
      printer_(std::getenv("TOME_LPT1")) {
    terminal_signals::Install();
    current_platform = this;
    previous_terminate = std::set_terminate(OnTerminate);
    // Installed first, so it runs last: every other exit handler still has
    // the screen.
    exit_.SetExitProc([this] { RestoreTerminal(); });
    InvalidateAll();
}

TerminalPlatform::~TerminalPlatform() {
    RestoreTerminal();
    screen_.reset();
    if (tty_fd_ >= 0) close(tty_fd_);
    if (current_platform == this) {
        current_platform = nullptr;
        std::set_terminate(previous_terminate);
    }
}

void TerminalPlatform::TakeScreen() {
    if (taken_) return;
    if (!problem_.empty()) CannotTakeScreen(problem_);
    terminal_signals::CatchStop(true);
    if (screen_) {
        screen_->Resume();
    } else {
        std::string error;
        screen_ =
            TerminalScreen::Start(*terminfo_, tty_fd_, depth_, utf8_, window_controls_, error);
        if (!screen_) {
            terminal_signals::CatchStop(false);
            CannotTakeScreen(error);
        }
    }
    taken_ = true;
    screen_->SetTitle(title_);
    Resized();
}

void TerminalPlatform::GiveBackScreen() {
    if (!taken_) return;
    terminal_signals::Disarm();
    screen_->Leave();
    terminal_signals::CatchStop(false);
    taken_ = false;
    WriteAll(STDOUT_FILENO, held_stdout_);
    held_stdout_.clear();
}

// The bottom of the exit chain: the last state of the screen is shown (it
// stays visible on a terminal without an alternate screen), then the
// terminal is given back.
void TerminalPlatform::RestoreTerminal() {
    if (lent_) RestoreLent();
    if (!taken_) return;
    Present();
    GiveBackScreen();
}

void TerminalPlatform::CannotTakeScreen(const std::string& why) {
    WriteAll(STDERR_FILENO, std::string(program_invocation_short_name) + ": " + why + "\n");
    exit_.Halt(EXIT_FAILURE);
}

void TerminalPlatform::ArmCrashRestore() {
    terminal_signals::Arm(tty_fd_, screen_->RestoreSequence(), screen_->OriginalModes());
}

void TerminalPlatform::HandleSignals() {
    for (int sig : terminal_signals::TakeSignals()) {
        switch (sig) {
            case SIGWINCH:
                Resized();
                break;
            case SIGTSTP:
                Suspend();
                break;
            case SIGCONT:
                // Stopped from outside: the shell may have changed the modes
                // and the screen.
                if (taken_) screen_->Reclaim();
                Resized();
                break;
            case SIGCHLD:  // a child program's end, already waited for
                break;
            default:
                EndBySignal(sig);
        }
        if (taken_) Present();
    }
}

// Takes the terminal's size now: the screen keeps 80 columns and gets the
// terminal's rows (24 to 255), and the terminal is repainted whole.
void TerminalPlatform::Resized() {
    ReadTerminalSize(tty_fd_, term_rows_, term_cols_);
    if (taken_) {
        screen_->Resize(term_rows_, term_cols_);
        ArmCrashRestore();
    }
    const int rows = display_.Rows();
    display_.ResizeScreen(ScreenRowsFor(term_rows_));
    if (display_.Rows() != rows) resize_announced_ = false;
    InvalidateAll();
}

// Ctrl+Z: the terminal goes back to the shell while the program is stopped.
// Ctrl+L: whatever else wrote on the terminal is painted over.
void TerminalPlatform::Refresh() {
    if (taken_) screen_->Reclaim();
    InvalidateAll();
}

void TerminalPlatform::SetTitle(std::string_view title) {
    title_ = title;
    if (taken_) screen_->SetTitle(title_);
}

void TerminalPlatform::Suspend() {
    const bool was_taken = taken_;
    GiveBackScreen();
    raise(SIGTSTP);
    if (was_taken) TakeScreen();
}

void TerminalPlatform::EndBySignal(int sig) {
    ending_signal_ = sig;
    exit_.Halt(128 + sig);
}

void TerminalPlatform::EndProcess(int exit_code) {
    RestoreTerminal();
    if (ending_signal_ != 0) {
        std::signal(ending_signal_, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, ending_signal_);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        raise(ending_signal_);
    }
    std::exit(exit_code);
}

// Reads what the terminal has sent, without waiting. A terminal that has
// gone away ends the program as a hang-up does.
void TerminalPlatform::ReadInput() {
    if (!taken_ && !lent_) return;
    for (;;) {
        pollfd ready = {tty_fd_, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0) return;
        char buffer[256];
        const ssize_t n = read(tty_fd_, buffer, sizeof buffer);
        if (n > 0) {
            decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), Now());
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        EndBySignal(SIGHUP);
    }
}

// Sleeps in the kernel until a signal comes, or terminal input when
// `keys_too`, or the timeout (-1: none) passes.
void TerminalPlatform::WaitForInput(int timeout_ms, bool keys_too) {
    pollfd fds[2] = {{terminal_signals::WakeFd(), POLLIN, 0}, {tty_fd_, POLLIN, 0}};
    poll(fds, keys_too ? 2 : 1, timeout_ms);
}

bool TerminalPlatform::KeyPressed() {
    HandleSignals();
    ReadInput();
    decoder_.Expire(Now());
    return decoder_.HasKey();
}

std::uint8_t TerminalPlatform::ReadKey() {
    while (!KeyPressed()) Idle();
    return decoder_.TakeKey();
}

// Returns when a key may be there, or once for each change of screen size
// (the program redraws then), else sleeps until something comes.
void TerminalPlatform::Idle() {
    Present();
    if (KeyPressed()) return;
    if (display_.ResizePending() && !resize_announced_) {
        resize_announced_ = true;
        return;
    }
    // Held bytes (a lone Esc so far) wake the wait when their time is up.
    WaitForInput(decoder_.MillisecondsToExpiry(Now()), true);
    HandleSignals();
}

// Keys typed meanwhile stay with the terminal until the program asks.
void TerminalPlatform::Delay(int milliseconds) {
    Present();
    const std::uint64_t end = Now() + static_cast<std::uint64_t>(std::max(milliseconds, 0));
    for (;;) {
        HandleSignals();
        const std::uint64_t now = Now();
        if (now >= end) return;
        WaitForInput(static_cast<int>(end - now), false);
    }
}

std::uint64_t TerminalPlatform::TerminalClock::NowMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
           static_cast<std::uint64_t>(now.tv_nsec / 1000000);
}

void TerminalPlatform::Bell() {
    if (taken_) {
        screen_->Bell();
    } else if (tty_fd_ >= 0) {
        WriteAll(tty_fd_, "\a");
    }
}

void TerminalPlatform::WriteStdout(std::string_view text) {
    if (taken_) {
        held_stdout_.append(text);
    } else {
        WriteAll(STDOUT_FILENO, text);
    }
}

}  // namespace tome::platform
