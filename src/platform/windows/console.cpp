#include "platform/windows/console.h"

#include <windows.h>

#include <algorithm>

#include "platform/host_rules.h"

namespace tome::platform {

namespace {

// Keys, Ctrl+C as a control event, size changes; no line editing, echo,
// mouse or quick edit while the reader reads keys.
constexpr DWORD kKeysMode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;

HANDLE OpenConsoleFile(const wchar_t* name) {
    HANDLE handle =
        CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// Wine's console sends each cell on to a terminal as it stands; the Windows
// console takes marked halves since its virtual terminal mode; an older one
// takes no two-cell character.
TwoCells TwoCellsOf(HANDLE buffer) {
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr)
        return TwoCells::kCharacterThenZeroWidth;
    DWORD mode = 0;
    if (!GetConsoleMode(buffer, &mode) ||
        !SetConsoleMode(buffer, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        return TwoCells::kStandIns;
    SetConsoleMode(buffer, mode);
    return TwoCells::kLeadingTrailing;
}

}  // namespace

WindowsConsole::WindowsConsole() {
    input_ = OpenConsoleFile(L"CONIN$");
    user_buffer_ = OpenConsoleFile(L"CONOUT$");
    DWORD mode = 0;
    if (input_ && GetConsoleMode(input_, &mode)) user_input_mode_ = mode;
    wchar_t title[1024];
    const DWORD length = GetConsoleTitleW(title, 1024);
    user_title_.assign(title, std::min<DWORD>(length, 1023));
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (user_buffer_ && GetConsoleScreenBufferInfo(user_buffer_, &info)) {
        rows_ = info.srWindow.Bottom - info.srWindow.Top + 1;
        columns_ = info.srWindow.Right - info.srWindow.Left + 1;
    }
}

WindowsConsole::~WindowsConsole() {
    GiveBack();
    for (void* handle : {screen_buffer_, user_buffer_, input_})
        if (handle) CloseHandle(handle);
}

bool WindowsConsole::Take() {
    if (taken_) return true;
    if (!Attached()) return false;
    if (!screen_buffer_) {
        HANDLE buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                  CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (buffer == INVALID_HANDLE_VALUE) return false;
        screen_buffer_ = buffer;
        two_cells_ = TwoCellsOf(buffer);
    }
    if (!SetConsoleActiveScreenBuffer(screen_buffer_)) return false;
    taken_ = true;
    KeysOnly();
    ReadSize();
    if (!title_.empty()) SetConsoleTitleW(title_.c_str());
    return true;
}

void WindowsConsole::GiveBack() {
    if (!taken_) return;
    GiveBackInHaste();
    taken_ = false;
}

void WindowsConsole::GiveBackInHaste() {
    if (user_buffer_) SetConsoleActiveScreenBuffer(user_buffer_);
    if (input_) SetConsoleMode(input_, user_input_mode_);
    if (!title_.empty()) SetConsoleTitleW(user_title_.c_str());
}

void WindowsConsole::KeysOnly() {
    if (input_) SetConsoleMode(input_, kKeysMode);
}

// The reader's buffer is as wide as the window, at least 80 columns, and as
// high: no scroll bar, no lines above the screen. The window is put back at
// the buffer's top left each time, wherever the console scrolled it.
int WindowsConsole::ReadSize() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    HANDLE buffer = taken_ ? screen_buffer_ : user_buffer_;
    if (!buffer || !GetConsoleScreenBufferInfo(buffer, &info)) return rows_;
    rows_ = info.srWindow.Bottom - info.srWindow.Top + 1;
    columns_ = info.srWindow.Right - info.srWindow.Left + 1;
    if (!taken_) return rows_;
    const COORD size = {static_cast<SHORT>(std::max(columns_, kScreenColumns)),
                        static_cast<SHORT>(ScreenRowsFor(rows_))};
    const SMALL_RECT window = {0, 0, static_cast<SHORT>(std::min<int>(columns_, size.X) - 1),
                               static_cast<SHORT>(std::min<int>(rows_, size.Y) - 1)};
    // A buffer never gets smaller than its window: the window goes to the top
    // first where it fits the old buffer, then the buffer takes its size,
    // then the window its place.
    SetConsoleWindowInfo(screen_buffer_, TRUE, &window);
    if (size.X != info.dwSize.X || size.Y != info.dwSize.Y)
        SetConsoleScreenBufferSize(screen_buffer_, size);
    SetConsoleWindowInfo(screen_buffer_, TRUE, &window);
    return rows_;
}

bool WindowsConsole::WindowResized() const {
    CONSOLE_SCREEN_BUFFER_INFO info;
    HANDLE buffer = taken_ ? screen_buffer_ : user_buffer_;
    if (!buffer || !GetConsoleScreenBufferInfo(buffer, &info)) return false;
    return info.srWindow.Bottom - info.srWindow.Top + 1 != rows_ ||
           info.srWindow.Right - info.srWindow.Left + 1 != columns_;
}

void WindowsConsole::SetTitle(const std::wstring& title) {
    title_ = title;
    if (taken_) SetConsoleTitleW(title_.c_str());
}

void WindowsConsole::Bell() {
    DWORD written = 0;
    HANDLE buffer = taken_ ? screen_buffer_ : user_buffer_;
    if (buffer) WriteConsoleW(buffer, L"\a", 1, &written, nullptr);
}

}  // namespace tome::platform
