// Standard output when it is not the console: a pipe or a file.
#pragma once

#include <string>
#include <string_view>

namespace tome::platform {

bool StandardOutputIsTerminal();
// All of text to standard output; false when it could not be written.
bool WriteStandardOutput(std::string_view text);
// Why the failed write took no more, in the system's words for standard error;
// empty when its reader went away (a closed pipe or a pager left with q),
// which is no fault to report. Asked right after the failure.
std::string StandardOutputFailure();

}  // namespace tome::platform
