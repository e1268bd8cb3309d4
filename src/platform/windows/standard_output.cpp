#include "platform/windows/standard_output.h"

#include <windows.h>

namespace tome::platform {

// A console answers for its mode; a pipe or a file does not.
bool StandardOutputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// A reader that stops early (a pager left with q) makes the write fail; it
// is reported, nothing more.
bool WriteStandardOutput(std::string_view text) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written == 0)
            return false;
        text.remove_prefix(written);
    }
    return true;
}

}  // namespace tome::platform
