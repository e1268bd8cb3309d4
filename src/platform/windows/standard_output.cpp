#include "platform/standard_output.h"

#include <windows.h>

#include "platform/windows/files.h"

namespace tome::platform {

// A console answers for its mode; a pipe or a file does not.
bool StandardOutputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// A reader that stops early (a pager left with q) makes the write fail.
bool WriteStandardOutput(std::string_view text) {
    SetLastError(ERROR_SUCCESS);
    return WriteAllTo(GetStdHandle(STD_OUTPUT_HANDLE), text);
}

// The system's own words for the error, without its closing full stop. A
// write that took nothing without an error counts as a full disk.
std::string StandardOutputFailure() {
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) return {};
    if (error == ERROR_SUCCESS) error = ERROR_DISK_FULL;
    char text[256] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             error, 0, text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.')) --n;
    if (n == 0) return "write error " + std::to_string(error);
    return std::string(text, n);
}

}  // namespace tome::platform
