// Standard output when it is not the terminal or console: a pipe or a
// file. Each host answers for its own.
#pragma once

#include <string>
#include <string_view>

namespace tome::platform {

bool StandardOutputIsTerminal();
// All of text to standard output; false when it could not be written.
bool WriteStandardOutput(std::string_view text);
// Why the failed write took no more, as standard error should say it ("No
// space left on device"); empty when its reader went away (a closed pipe,
// head), which is no fault to report. Asked right after the failure.
std::string StandardOutputFailure();

}  // namespace tome::platform
