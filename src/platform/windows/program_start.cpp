#include <windows.h>

#include "platform/windows/platform.h"

namespace tome::platform {

// The program gets the console as the user had it, with the reader's
// lines so far on it; the command tail goes to it as written, behind the
// program's name. The reader waits for it to end, leaving Ctrl+C to it, and
// reads keys again afterwards with what it printed still on view.
int WindowsPlatform::ConsoleProgramStart::Start(const std::string& path, const std::string& tail) {
    const std::wstring program = WideName(path);
    std::wstring line = L"\"" + program + L"\"";
    if (!tail.empty()) line += L" " + WideName(tail);

    platform.LendConsole();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    platform.ChildRunning(true);
    int code = 0;
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process)) {
        CloseHandle(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
    } else {
        code = DosErrorForWin32(GetLastError());
    }
    platform.ChildRunning(false);
    platform.console_.KeysOnly();
    return code;
}

void WindowsPlatform::LendConsole() {
    GiveBackScreen();
    lent_cells_.assign(display_.VideoMemorySize(), 0);
    lent_ = true;
    // The console's lines so far ("Executing ..."), the last one ended.
    PrintLentRows(display_.CursorRowOnScreen() - 1);
    DWORD written = 0;
    WriteConsoleW(console_.UserBuffer(), L"\r\n", 2, &written, nullptr);
    lent_cells_.assign(display_.VideoMemory(), display_.VideoMemory() + display_.VideoMemorySize());
}

void WindowsPlatform::ConsoleProgramStart::ResumeScreen() {
    if (!platform.lent_) return;
    platform.lent_ = false;
    platform.lent_cells_.clear();
    platform.InvalidateAll();
}

}  // namespace tome::platform
