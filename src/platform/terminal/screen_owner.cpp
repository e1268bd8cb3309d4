#include "platform/terminal/screen_owner.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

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

TerminalScreenOwner* current_owner = nullptr;

ColourDepth DepthFor(const TerminalProbe& probe, Adapter adapter) {
    if (adapter == Adapter::kMda) return ColourDepth::kMonochrome;
    return probe.colours >= 16 ? ColourDepth::kSixteen : ColourDepth::kEight;
}

}  // namespace

TerminalScreenOwner::TerminalScreenOwner(const TerminalProbe& probe, Adapter adapter,
                                         TerminalWaiter& waiter)
    : terminfo_(probe.terminfo),
      waiter_(waiter),
      tty_fd_(probe.fd),
      term_(probe.term),
      problem_(probe.problem),
      utf8_(probe.utf8),
      window_controls_(probe.window_controls),
      hyperlinks_(probe.hyperlinks),
      depth_(DepthFor(probe, adapter)),
      term_rows_(probe.rows),
      term_cols_(probe.cols) {}

void TerminalScreenOwner::Attach(Display& display, ExitChain& exit) {
    display_ = &display;
    exit_ = &exit;
    terminal_signals::Install();
    current_owner = this;
    EndOnTerminate(exit, terminal_signals::RestoreAfterCrash);
    // Installed first, so it runs last: every other exit handler still has
    // the screen.
    exit.SetExitProc([this] { RestoreTerminal(); });
}

// The terminal's services restore the terminal before they go; what is left
// here is for an owner that never had them.
TerminalScreenOwner::~TerminalScreenOwner() {
    GiveBackScreen();
    screen_.reset();
    if (tty_fd_ >= 0) close(tty_fd_);
    if (current_owner == this) {
        current_owner = nullptr;
        StopEndingOnTerminate();
    }
}

bool TerminalScreenOwner::TooSmall() const {
    return term_cols_ < kScreenColumns || term_rows_ < kMinRows;
}

void TerminalScreenOwner::TakeScreen() {
    if (taken_) return;
    if (!problem_.empty()) CannotTakeScreen(problem_);
    terminal_signals::CatchStop(true);
    if (screen_) {
        screen_->Resume();
    } else {
        std::string error;
        screen_ = TerminalScreen::Start(*terminfo_, tty_fd_, depth_, utf8_, window_controls_,
                                        hyperlinks_, error);
        if (!screen_) {
            terminal_signals::CatchStop(false);
            CannotTakeScreen(error);
        }
    }
    taken_ = true;
    screen_->SetTitle(title_);
    Resized();
}

void TerminalScreenOwner::GiveBackScreen() {
    if (!taken_) return;
    terminal_signals::Disarm();
    waiter_.ForgetInput();
    screen_->Leave();
    terminal_signals::CatchStop(false);
    taken_ = false;
    WriteAll(STDOUT_FILENO, held_stdout_);
    held_stdout_.clear();
}

// The bottom of the exit chain: the last state of the screen is shown (it
// stays visible on a terminal without an alternate screen), then the
// terminal is given back.
void TerminalScreenOwner::RestoreTerminal() {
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

void TerminalScreenOwner::CannotTakeScreen(const std::string& why) {
    WriteAll(STDERR_FILENO, std::string(program_invocation_short_name) + ": " + why + "\n");
    exit_->Halt(EXIT_FAILURE);
}

void TerminalScreenOwner::ArmCrashRestore() {
    terminal_signals::Arm(tty_fd_, screen_->RestoreSequence(), screen_->OriginalModes());
}

void TerminalScreenOwner::Act(const std::vector<TerminalEvent>& events) {
    for (const TerminalEvent& event : events) {
        switch (event.kind) {
            case TerminalEvent::kResize:
                Resized();
                break;
            case TerminalEvent::kStop:
                Suspend();
                break;
            case TerminalEvent::kContinue:
                // Stopped from outside: the shell may have changed the modes
                // and the screen.
                if (taken_) screen_->Reclaim();
                Resized();
                break;
            case TerminalEvent::kChild:  // a child program's end, already waited for
                break;
            case TerminalEvent::kEnd:
                EndBySignal(event.signal);
        }
        if (taken_) display_->Present();
    }
}

// Takes the terminal's size now: the screen keeps 80 columns and gets the
// terminal's rows (24 to 255), and the terminal is repainted whole.
void TerminalScreenOwner::Resized() {
    ReadTerminalSize(tty_fd_, term_rows_, term_cols_);
    if (taken_) {
        screen_->Resize(term_rows_, term_cols_);
        ArmCrashRestore();
    }
    display_->Resize(ScreenRowsFor(term_rows_));
    if (screen_) screen_->RepaintAll();
}

void TerminalScreenOwner::RepaintAll() {
    if (!screen_) return;
    if (taken_) screen_->Reclaim();
    screen_->RepaintAll();
}

void TerminalScreenOwner::SetTitle(std::string_view title) {
    title_ = title;
    if (taken_) screen_->SetTitle(title_);
}

// Ctrl+Z: the terminal goes back to the shell while the program is stopped.
void TerminalScreenOwner::Suspend() {
    const bool was_taken = taken_;
    GiveBackScreen();
    raise(SIGTSTP);
    if (was_taken) TakeScreen();
}

void TerminalScreenOwner::SetLent(bool lent) {
    lent_ = lent;
    waiter_.ForgetInput();
    if (lent && screen_)
        terminal_signals::Arm(tty_fd_, std::string(kLentRestore), screen_->OriginalModes());
}

void TerminalScreenOwner::EndBySignal(int sig) {
    ending_signal_ = sig;
    exit_->Halt(128 + sig);
}

void TerminalScreenOwner::EndProcess(int exit_code) {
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

void TerminalScreenOwner::Bell() {
    if (taken_) {
        screen_->Bell();
    } else if (tty_fd_ >= 0) {
        WriteAll(tty_fd_, "\a");
    }
}

void TerminalScreenOwner::WriteStdout(std::string_view text) {
    if (taken_) {
        held_stdout_.append(text);
    } else {
        WriteAll(STDOUT_FILENO, text);
    }
}

}  // namespace tome::platform
