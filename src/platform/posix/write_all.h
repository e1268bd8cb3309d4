// Writing to a file descriptor whole: the one loop every writer here uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tome::platform {

// Writes the `size` bytes at `data`, again after a signal interrupts and
// after a short write; stops at an error or at a write that takes nothing.
// The number of bytes written. Safe in a signal handler.
std::size_t WriteUpTo(int fd, const void* data, std::size_t size);

// Writes all of `text` (or `bytes`); false, with errno as the failing write
// left it, when not all could be written.
inline bool WriteAll(int fd, std::string_view text) {
    return WriteUpTo(fd, text.data(), text.size()) == text.size();
}
inline bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    return WriteUpTo(fd, bytes.data(), bytes.size()) == bytes.size();
}

}  // namespace tome::platform
