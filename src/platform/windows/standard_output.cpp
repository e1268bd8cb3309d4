#include "platform/standard_output.h"

#include <windows.h>

#include "platform/windows/files.h"

namespace tome::platform {

// A console answers for its mode; a pipe or a file does not.
bool StandardOutputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// A reader that stops early (a pager left with q) makes the write fail; it
// is reported, nothing more.
bool WriteStandardOutput(std::string_view text) {
    return WriteAllTo(GetStdHandle(STD_OUTPUT_HANDLE), text);
}

}  // namespace tome::platform
