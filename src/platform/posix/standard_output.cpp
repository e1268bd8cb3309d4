#include "platform/standard_output.h"

#include <signal.h>
#include <unistd.h>

#include "platform/posix/write_all.h"

namespace tome::platform {

bool StandardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

// A reader that stops early (head, a pager left with q) is no failure to
// report: the write fails quietly instead of SIGPIPE ending the program.
bool WriteStandardOutput(std::string_view text) {
    signal(SIGPIPE, SIG_IGN);
    return WriteAll(STDOUT_FILENO, text);
}

}  // namespace tome::platform
