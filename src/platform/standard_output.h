// Standard output when it is not the terminal or console: a pipe or a
// file. Each host answers for its own.
#pragma once

#include <string_view>

namespace tome::platform {

bool StandardOutputIsTerminal();
// All of text to standard output; false when it could not be written.
bool WriteStandardOutput(std::string_view text);

}  // namespace tome::platform
