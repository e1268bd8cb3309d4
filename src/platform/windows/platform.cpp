#include "platform/windows/platform.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>

#include "platform/windows/console_keys.h"
#include "platform/windows/standard_output.h"
#include "text/cp437.h"

namespace tome::platform {

namespace {

// How long a closing console waits for the exit chain, below the
// system's own limit of five seconds.
constexpr DWORD kCloseWaitMs = 4000;

WindowsPlatform* current_platform = nullptr;
WindowsConsole* current_console = nullptr;
std::terminate_handler previous_terminate = nullptr;
HANDLE wake_event = nullptr;          // set by a control event
HANDLE ended_event = nullptr;         // set once the exit chain has run
std::atomic<DWORD> control_event{0};  // the control event + 1; 0: none
std::atomic<bool> child_running{false};

bool NoColourWanted() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

int ScreenRowsFor(int console_rows) {
    return std::clamp(console_rows, WindowsConsole::kMinRows, kMaxScreenRows);
}

// Runs on a thread of its own. Ctrl+C and Ctrl+Break belong to a child that
// runs; otherwise the main thread ends the program at its next look. A
// closing console ends the process when this returns, so the exit chain is
// waited for, and the console is given back here if it does not come.
BOOL WINAPI OnControlEvent(DWORD type) {
    if ((type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) && child_running) return TRUE;
    control_event = type + 1;
    SetEvent(wake_event);
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
    if (WaitForSingleObject(ended_event, kCloseWaitMs) != WAIT_OBJECT_0 && current_console)
        current_console->GiveBackInHaste();
    return TRUE;
}

// A crash: the user's screen and modes come back; the swap file goes with
// the process, as it is deleted on close.
LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
    if (current_console) current_console->GiveBackInHaste();
    return EXCEPTION_CONTINUE_SEARCH;
}

// An uncaught exception or std::terminate: the exit chain still runs, then
// the usual report and abort.
void OnTerminate() {
    static bool running = false;
    if (current_platform && !running) {
        running = true;
        try {
            current_platform->services().exit.RunExitChain();
        } catch (...) {
        }
    }
    if (current_console) current_console->GiveBackInHaste();
    if (previous_terminate) previous_terminate();
    std::abort();
}

}  // namespace

std::unique_ptr<WindowsPlatform> WindowsPlatform::Open() {
    return std::unique_ptr<WindowsPlatform>(
        new WindowsPlatform(NoColourWanted() ? Adapter::kMda : Adapter::kVga));
}

WindowsPlatform::WindowsPlatform(Adapter adapter)
    : display_(ScreenRowsFor(console_.Rows()), adapter, display_adapter_),
      printer_(_wgetenv(L"TOME_LPT1")) {
    current_platform = this;
    current_console = &console_;
    wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ended_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
    SetUnhandledExceptionFilter(OnCrash);
    previous_terminate = std::set_terminate(OnTerminate);
    // Installed first, so it runs last: every other exit handler still has
    // the screen.
    exit_.SetExitProc([this] { RestoreConsole(); });
}

WindowsPlatform::~WindowsPlatform() {
    RestoreConsole();
    SetConsoleCtrlHandler(OnControlEvent, FALSE);
    if (current_platform == this) {
        current_platform = nullptr;
        current_console = nullptr;
        std::set_terminate(previous_terminate);
    }
}

void WindowsPlatform::TakeScreen() {
    if (console_.Taken()) return;
    if (!console_.Take()) CannotTakeScreen();
    Resized();
}

void WindowsPlatform::GiveBackScreen() {
    if (!console_.Taken()) return;
    console_.GiveBack();
    WriteStandardOutput(held_stdout_);
    held_stdout_.clear();
}

// The bottom of the exit chain: the last state of the screen is written,
// then the user's console comes back.
void WindowsPlatform::RestoreConsole() {
    if (!console_.Taken()) return;
    Present();
    GiveBackScreen();
}

void WindowsPlatform::CannotTakeScreen() {
    const std::string message = "tome: there is no console to show the manual in\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.data(), static_cast<DWORD>(message.size()),
              &written, nullptr);
    exit_.Halt(EXIT_FAILURE);
}

void WindowsPlatform::ConsoleCommandLine::WriteStdout(std::string_view text) {
    if (platform.console_.Taken())
        platform.held_stdout_.append(text);
    else
        WriteStandardOutput(text);
}

void WindowsPlatform::ChildRunning(bool running) {
    child_running = running;
}

void WindowsPlatform::HandleControlEvents() {
    const DWORD event = control_event.exchange(0);
    if (event == 0) return;
    EndFromOutside(event - 1 == CTRL_C_EVENT || event - 1 == CTRL_BREAK_EVENT
                       ? static_cast<int>(STATUS_CONTROL_C_EXIT)
                       : EXIT_FAILURE);
}

void WindowsPlatform::EndFromOutside(int exit_code) {
    static bool ending = false;
    if (ending) return;
    ending = true;
    exit_.Halt(exit_code);
}

void WindowsPlatform::ConsoleExit::EndProcess(int exit_code) {
    platform.RestoreConsole();
    SetEvent(ended_event);
    std::exit(exit_code);
}

// Takes the console's size now: the screen keeps 80 columns and gets the
// console's rows (24 to 255).
void WindowsPlatform::Resized() {
    const int rows = display_.Rows();
    display_.Resize(ScreenRowsFor(console_.ReadSize()));
    if (display_.Rows() != rows) resize_announced_ = false;
    InvalidateAll();
}

// Takes every waiting console event without blocking.
void WindowsPlatform::ReadInput() {
    if (!console_.Taken() && !lent_) return;
    for (;;) {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(console_.Input(), &waiting) || waiting == 0) return;
        INPUT_RECORD records[64];
        DWORD count = 0;
        if (!ReadConsoleInputW(console_.Input(), records, std::min<DWORD>(waiting, 64), &count))
            return;
        for (DWORD i = 0; i < count; ++i) {
            const INPUT_RECORD& record = records[i];
            if (record.EventType == KEY_EVENT) {
                const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
                TranslateKeyEvent(
                    {key.bKeyDown != FALSE, key.wRepeatCount, key.wVirtualKeyCode,
                     key.wVirtualScanCode, static_cast<char16_t>(key.uChar.UnicodeChar),
                     key.dwControlKeyState},
                    keys_pending_);
            } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT && console_.Taken()) {
                Resized();
            }
        }
    }
}

bool WindowsPlatform::KeyPressed() {
    HandleControlEvents();
    ReadInput();
    return !keys_pending_.empty();
}

std::uint8_t WindowsPlatform::ConsoleKeys::ReadKey() {
    while (!platform.KeyPressed()) platform.Idle();
    const std::uint8_t key = platform.keys_pending_.front();
    platform.keys_pending_.pop_front();
    return key;
}

// Returns when a key may be there, or once for each change of screen size
// (the program redraws then), else sleeps until console input or a control
// event comes.
void WindowsPlatform::Idle() {
    Present();
    if (KeyPressed()) return;
    if (display_.ResizePending() && !resize_announced_) {
        resize_announced_ = true;
        return;
    }
    const HANDLE handles[2] = {console_.Input(), wake_event};
    WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    HandleControlEvents();
}

// Keys typed meanwhile stay with the console until the program asks.
void WindowsPlatform::Delay(int milliseconds) {
    Present();
    const std::uint64_t end =
        clock_.NowMilliseconds() + static_cast<std::uint64_t>(std::max(milliseconds, 0));
    for (;;) {
        HandleControlEvents();
        const std::uint64_t now = clock_.NowMilliseconds();
        if (now >= end) return;
        WaitForSingleObject(wake_event, static_cast<DWORD>(end - now));
    }
}

std::uint64_t WindowsPlatform::ConsoleClock::NowMilliseconds() {
    return GetTickCount64();
}

void WindowsPlatform::ConsoleDisplayAdapter::RingBell() {
    DWORD written = 0;
    HANDLE buffer = platform.console_.Taken() ? platform.console_.ScreenBuffer()
                                              : platform.console_.UserBuffer();
    if (buffer) WriteConsoleW(buffer, L"\a", 1, &written, nullptr);
}

void WindowsPlatform::ConsoleDisplayAdapter::ShowTitle(std::string_view title) {
    std::wstring wide;
    for (const char ch : title)
        wide.push_back(static_cast<wchar_t>(text::Cp437ToUnicode(static_cast<std::uint8_t>(ch))));
    platform.console_.SetTitle(wide);
}

}  // namespace tome::platform
