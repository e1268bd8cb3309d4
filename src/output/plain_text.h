// The manuscript as plain text, for a pipe or a file rather than the screen.
#pragma once

#include <string>

#include "viewer/line_decode.h"

namespace tome::output {

// UTF-8 text with LF line ends and no escape sequences: the document's
// title, then every line in order with the left margin in front, each
// section led by its title. Lines meant for the screen only and the
// page-break marks are left out, and no line ends in blanks.
std::string PlainText(const viewer::LineDecoder& decoder);

}  // namespace tome::output
