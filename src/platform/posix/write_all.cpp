/*
 * Loops write until all bytes are out, retrying after EINTR and short writes; it stops at an error
 * or a write of zero and returns the count written.
 */
#include "platform/posix/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace tome::platform {

std::size_t WriteUpTo(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace tome::platform
