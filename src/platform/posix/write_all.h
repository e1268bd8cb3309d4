// Writing to a file descriptor whole, as the terminal code needs it.
#pragma once

#include <string_view>

namespace tome::platform {

// Writes all of `text`, again after a signal interrupts; gives up on an
// error, and then gives false. Safe in a signal handler.
bool WriteAll(int fd, std::string_view text);

}  // namespace tome::platform
