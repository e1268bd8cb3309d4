// Program links: a line of the manuscript that begins with a marker
// "[X" options ":" command "]", followed by the caption the reader sees.
#pragma once

#include <string>
#include <string_view>

#include "viewer/line_decode.h"

namespace tome::launch {

// The longest parameter text a link passes; the rest is cut.
constexpr std::size_t kMaxParameters = 80;

struct ProgramLinkCommand {
    std::string program;     // as written, upper-cased
    std::string parameters;  // as written, at most kMaxParameters
    bool no_pause = false;   // -P: back to the text without the closing prompt
    bool no_swap = false;    // -S: run the program without swapping out
};

// Reads the marker of a link line's text. False when the text is no link: it
// does not begin with "[X", or has no ":" after its options or no "]" after
// the command.
bool ParseProgramLink(std::string_view text, ProgramLinkCommand& link);

// Line n is a text line whose text, codes kept, is a program link.
bool IsLinkLine(viewer::LineDecoder& decoder, int n);

// Some line of the manuscript is a program link.
bool HasLinkLines(viewer::LineDecoder& decoder);

}  // namespace tome::launch
