#include "platform/windows/session.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/host_rules.h"
#include "platform/standard_output.h"
#include "platform/windows/console_keys.h"

namespace tome::platform {

namespace {

// How long a closing console waits for the exit chain, below the
// system's own limit of five seconds.
constexpr DWORD kCloseWaitMs = 4000;

// What the control and crash handlers reach, from threads of their own.
struct Control {
    ConsoleSession* session = nullptr;
    HANDLE wake_event = nullptr;   // set by a control event
    HANDLE ended_event = nullptr;  // set once the exit chain has run
    std::atomic<DWORD> event{0};   // the control event + 1; 0: none
    std::atomic<bool> child_running{false};
    bool ending = false;  // the exit chain has been started from outside
};
Control control;

void GiveBackInHaste() {
    if (control.session) control.session->Console().GiveBackInHaste();
}

// Runs on a thread of its own. Ctrl+C and Ctrl+Break belong to a child that
// runs; otherwise the main thread ends the program at its next look. A
// closing console ends the process when this returns, so the exit chain is
// waited for, and the console is given back here if it does not come.
BOOL WINAPI OnControlEvent(DWORD type) {
    if ((type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) && control.child_running) return TRUE;
    control.event = type + 1;
    SetEvent(control.wake_event);
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
    if (WaitForSingleObject(control.ended_event, kCloseWaitMs) != WAIT_OBJECT_0) GiveBackInHaste();
    return TRUE;
}

// A crash: the user's screen and modes come back; the swap file goes with
// the process, as it is deleted on close.
LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
    GiveBackInHaste();
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void ConsoleSession::Attach(Display& display, ExitChain& exit) {
    display_ = &display;
    exit_ = &exit;
    control.session = this;
    control.wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    control.ended_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
    SetUnhandledExceptionFilter(OnCrash);
    EndOnTerminate(exit, GiveBackInHaste);
    // Installed first, so it runs last: every other exit handler still has
    // the screen.
    exit.SetExitProc([this] { RestoreConsole(); });
}

// The platform restores the console before its services go; what is left
// here is for a session that never had them.
ConsoleSession::~ConsoleSession() {
    GiveBackScreen();
    SetConsoleCtrlHandler(OnControlEvent, FALSE);
    if (control.session == this) {
        control.session = nullptr;
        StopEndingOnTerminate();
    }
}

void ConsoleSession::TakeScreen() {
    if (console_.Taken()) return;
    if (!console_.Take()) CannotTakeScreen();
    Resized();
}

void ConsoleSession::GiveBackScreen() {
    if (!console_.Taken()) return;
    console_.GiveBack();
    WriteStandardOutput(held_stdout_);
    held_stdout_.clear();
}

void ConsoleSession::RestoreConsole() {
    if (!console_.Taken() || !display_) return;
    display_->Present();
    GiveBackScreen();
}

void ConsoleSession::CannotTakeScreen() {
    const std::string message = "tome: there is no console to show the manual in\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.data(), static_cast<DWORD>(message.size()),
              &written, nullptr);
    exit_->Halt(EXIT_FAILURE);
}

void ConsoleSession::RepaintAll() {
    if (console_.Taken()) Resized();
    console_.RedrawAll();
}

void ConsoleSession::WriteStdout(std::string_view text) {
    if (console_.Taken())
        held_stdout_.append(text);
    else
        WriteStandardOutput(text);
}

void ConsoleSession::SetLent(bool lent) {
    lent_ = lent;
}

void ConsoleSession::ChildRunning(bool running) {
    control.child_running = running;
}

void ConsoleSession::HandleControlEvents() {
    const DWORD event = control.event.exchange(0);
    if (event == 0) return;
    EndFromOutside(event - 1 == CTRL_C_EVENT || event - 1 == CTRL_BREAK_EVENT
                       ? static_cast<int>(STATUS_CONTROL_C_EXIT)
                       : EXIT_FAILURE);
}

void ConsoleSession::EndFromOutside(int exit_code) {
    if (control.ending) return;
    control.ending = true;
    exit_->Halt(exit_code);
}

void ConsoleSession::EndProcess(int exit_code) {
    RestoreConsole();
    SetEvent(control.ended_event);
    std::exit(exit_code);
}

// Takes the console's size now: the screen keeps 80 columns and gets the
// console's rows (24 to 255), and every cell is written again.
void ConsoleSession::Resized() {
    display_->Resize(ScreenRowsFor(console_.ReadSize()));
    console_.RedrawAll();
}

// A size event, or a window no longer of the size the reader last read, is
// a change of size: whatever the console did to the buffer, it is all
// written again. A window made smaller does not change the buffer and so
// sends no event; it is seen at the next input.
void ConsoleSession::ReadInput(ConsoleKeyQueue& keys) {
    if (!console_.Taken() && !lent_) return;
    bool any = false;
    for (;;) {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(console_.Input(), &waiting) || waiting == 0) break;
        INPUT_RECORD records[64];
        DWORD count = 0;
        if (!ReadConsoleInputW(console_.Input(), records, std::min<DWORD>(waiting, 64), &count))
            break;
        any = any || count > 0;
        for (DWORD i = 0; i < count; ++i) {
            const INPUT_RECORD& record = records[i];
            if (record.EventType == KEY_EVENT) {
                const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
                TranslateKeyEvent(
                    {key.bKeyDown != FALSE, key.wRepeatCount, key.wVirtualKeyCode,
                     key.wVirtualScanCode, static_cast<char16_t>(key.uChar.UnicodeChar),
                     key.dwControlKeyState},
                    keys);
            } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT && console_.Taken()) {
                Resized();
            }
        }
    }
    if (any && console_.Taken() && console_.WindowResized()) Resized();
}

void ConsoleSession::WaitForInput(int timeout_ms, bool keys_too) {
    const HANDLE handles[2] = {control.wake_event, console_.Input()};
    WaitForMultipleObjects(keys_too ? 2 : 1, handles, FALSE,
                           timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
    HandleControlEvents();
}

}  // namespace tome::platform
