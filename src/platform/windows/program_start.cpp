#include "platform/windows/program_start.h"

#include <windows.h>

#include "platform/windows/files.h"
#include "platform/windows/loan.h"
#include "platform/windows/names.h"
#include "platform/windows/session.h"

namespace tome::platform {

// The program gets the console as the user had it, with the reader's
// lines so far on it; the command tail goes to it as written, behind the
// program's name. The reader waits for it to end, leaving Ctrl+C to it, and
// reads keys again afterwards with what it printed still on view.
int WindowsProgramStart::Start(const std::string& path, const std::string& tail) {
    const std::wstring program = WideName(path);
    std::wstring line = L"\"" + program + L"\"";
    if (!tail.empty()) line += L" " + WideName(tail);

    loan_.Lend();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    session_.ChildRunning(true);
    int code = 0;
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process)) {
        CloseHandle(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
    } else {
        code = DosErrorForWin32(GetLastError());
    }
    session_.ChildRunning(false);
    loan_.TakeBackKeys();
    return code;
}

void WindowsProgramStart::ResumeScreen() {
    loan_.EndLoan();
}

}  // namespace tome::platform
