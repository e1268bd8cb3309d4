#include "platform/standard_output.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/write_all.h"

namespace tome::platform {

bool StandardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

// A reader that stops early (head, a pager left with q) is no failure to
// report: the write fails quietly instead of SIGPIPE ending the program.
bool WriteStandardOutput(std::string_view text) {
    signal(SIGPIPE, SIG_IGN);
    errno = 0;
    return WriteAll(STDOUT_FILENO, text);
}

// A write that took nothing without an error leaves errno at 0.
std::string StandardOutputFailure() {
    if (errno == EPIPE) return {};
    return std::strerror(errno == 0 ? EIO : errno);
}

}  // namespace tome::platform
