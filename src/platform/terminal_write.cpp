/*
 * Writes all of a string to a descriptor, writing again after a signal interruption or a short
 * write, and stopping without a word on any other failure.
 */
#include "platform/terminal_write.h"

#include <unistd.h>

#include <cerrno>

namespace tome::platform {

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace tome::platform
