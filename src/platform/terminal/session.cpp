#include "platform/terminal/session.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <utility>

#include "platform/host_rules.h"
#include "platform/posix/write_all.h"
#include "platform/terminal/probe.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/signals.h"

namespace tome::platform {

namespace {

// The way out while the terminal is lent: plain colours, the cursor shown,
// on a line of its own.
constexpr std::string_view kLentRestore = "\033[0m\033[?25h\r\n";

TerminalSession* current_session = nullptr;

ColourDepth DepthFor(const TerminalProbe& probe, Adapter adapter) {
    if (adapter == Adapter::kMda) return ColourDepth::kMonochrome;
    return probe.colours >= 16 ? ColourDepth::kSixteen : ColourDepth::kEight;
}

}  // namespace

std::uint64_t MonotonicMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
           static_cast<std::uint64_t>(now.tv_nsec / 1000000);
}

TerminalSession::TerminalSession(const TerminalProbe& probe, Adapter adapter)
    : terminfo_(probe.terminfo),
      tty_fd_(probe.fd),
      term_(probe.term),
      problem_(probe.problem),
      utf8_(probe.utf8),
      window_controls_(probe.window_controls),
      depth_(DepthFor(probe, adapter)),
      term_rows_(probe.rows),
      term_cols_(probe.cols) {}

void TerminalSession::Attach(Display& display, ExitChain& exit) {
    display_ = &display;
    exit_ = &exit;
    terminal_signals::Install();
    current_session = this;
    EndOnTerminate(exit, terminal_signals::RestoreAfterCrash);
    // Installed first, so it runs last: every other exit handler still has
    // the screen.
    exit.SetExitProc([this] { RestoreTerminal(); });
    InvalidateAll();
}

// The terminal's services restore the terminal before they go; what is left
// here is for a session that never had them.
TerminalSession::~TerminalSession() {
    GiveBackScreen();
    screen_.reset();
    if (tty_fd_ >= 0) close(tty_fd_);
    if (current_session == this) {
        current_session = nullptr;
        StopEndingOnTerminate();
    }
}

bool TerminalSession::TooSmall() const {
    return term_cols_ < kScreenColumns || term_rows_ < kMinRows;
}

void TerminalSession::TakeScreen() {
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

void TerminalSession::GiveBackScreen() {
    if (!taken_) return;
    terminal_signals::Disarm();
    tty_ready_ = false;
    screen_->Leave();
    terminal_signals::CatchStop(false);
    taken_ = false;
    WriteAll(STDOUT_FILENO, held_stdout_);
    held_stdout_.clear();
}

// The bottom of the exit chain: the last state of the screen is shown (it
// stays visible on a terminal without an alternate screen), then the
// terminal is given back.
void TerminalSession::RestoreTerminal() {
    if (lent_) {
        terminal_signals::Disarm();
        SetLent(false);
        WriteAll(tty_fd_, kLentRestore);
        if (screen_) tcsetattr(tty_fd_, TCSADRAIN, &screen_->OriginalModes());
    }
    if (!taken_) return;
    display_->Present();
    GiveBackScreen();
}

void TerminalSession::CannotTakeScreen(const std::string& why) {
    WriteAll(STDERR_FILENO, std::string(program_invocation_short_name) + ": " + why + "\n");
    exit_->Halt(EXIT_FAILURE);
}

void TerminalSession::ArmCrashRestore() {
    terminal_signals::Arm(tty_fd_, screen_->RestoreSequence(), screen_->OriginalModes());
}

void TerminalSession::HandleSignals() {
    for (int sig : terminal_signals::TakeSignals()) {
        tty_ready_ = false;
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
        if (taken_) display_->Present();
    }
}

// Takes the terminal's size now: the screen keeps 80 columns and gets the
// terminal's rows (24 to 255), and the terminal is repainted whole.
void TerminalSession::Resized() {
    ReadTerminalSize(tty_fd_, term_rows_, term_cols_);
    if (taken_) {
        screen_->Resize(term_rows_, term_cols_);
        ArmCrashRestore();
    }
    const int rows = display_->Rows();
    display_->Resize(ScreenRowsFor(term_rows_));
    if (display_->Rows() != rows) resize_announced_ = false;
    InvalidateAll();
}

bool TerminalSession::TakeResizeNews() {
    if (!display_->ResizePending() || resize_announced_) return false;
    resize_announced_ = true;
    return true;
}

void TerminalSession::InvalidateAll() {
    if (screen_) screen_->RedrawAll();
}

// Ctrl+Z: the terminal goes back to the shell while the program is stopped.
// Ctrl+L: whatever else wrote on the terminal is painted over.
void TerminalSession::Refresh() {
    if (taken_) screen_->Reclaim();
    InvalidateAll();
}

void TerminalSession::SetTitle(std::string_view title) {
    title_ = title;
    if (taken_) screen_->SetTitle(title_);
}

void TerminalSession::Suspend() {
    const bool was_taken = taken_;
    GiveBackScreen();
    raise(SIGTSTP);
    if (was_taken) TakeScreen();
}

void TerminalSession::SetLent(bool lent) {
    lent_ = lent;
    tty_ready_ = false;
    if (lent && screen_)
        terminal_signals::Arm(tty_fd_, std::string(kLentRestore), screen_->OriginalModes());
}

void TerminalSession::DropKeys() {
    tcflush(tty_fd_, TCIFLUSH);
    tty_ready_ = false;
    keys_dropped_ = true;
}

bool TerminalSession::TakeDroppedKeys() {
    return std::exchange(keys_dropped_, false);
}

void TerminalSession::EndBySignal(int sig) {
    ending_signal_ = sig;
    exit_->Halt(128 + sig);
}

void TerminalSession::EndProcess(int exit_code) {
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

void TerminalSession::ReadInput(KeyDecoder& decoder) {
    if (!taken_ && !lent_) return;
    for (;;) {
        if (!tty_ready_) {
            pollfd ready = {tty_fd_, POLLIN, 0};
            if (poll(&ready, 1, 0) <= 0) return;
        }
        tty_ready_ = false;
        char buffer[4096];
        const ssize_t n = read(tty_fd_, buffer, sizeof buffer);
        if (n > 0) {
            decoder.Feed(std::string_view(buffer, static_cast<std::size_t>(n)),
                         MonotonicMilliseconds());
            // A read that left room took all there was.
            if (static_cast<std::size_t>(n) < sizeof buffer) return;
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        EndBySignal(SIGHUP);
    }
}

void TerminalSession::WaitForInput(int timeout_ms, bool keys_too) {
    pollfd fds[2] = {{terminal_signals::WakeFd(), POLLIN, 0}, {tty_fd_, POLLIN, 0}};
    tty_ready_ = poll(fds, keys_too ? 2 : 1, timeout_ms) > 0 && keys_too && fds[1].revents != 0;
}

void TerminalSession::Bell() {
    if (taken_) {
        screen_->Bell();
    } else if (tty_fd_ >= 0) {
        WriteAll(tty_fd_, "\a");
    }
}

void TerminalSession::WriteStdout(std::string_view text) {
    if (taken_) {
        held_stdout_.append(text);
    } else {
        WriteAll(STDOUT_FILENO, text);
    }
}

}  // namespace tome::platform
