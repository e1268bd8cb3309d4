// The manuscript as plain text, for a pipe or a file rather than the screen.
#pragma once

#include <functional>
#include <string_view>

#include "viewer/line_decode.h"

namespace tome::output {

// Takes the next piece of the text; false when no more can go out.
using TextSink = std::function<bool(std::string_view)>;

// UTF-8 text with LF line ends and no escape sequences: the document's
// title, then every line in order with the left margin in front, each
// section led by its title. Lines meant for the screen only and the
// page-break marks are left out, and no line ends in blanks.
//
// The text goes to `sink` in pieces of a few kilobytes as it is made, so
// that a large manual's first lines go out at once and its whole text is
// never held. False when the sink refused a piece; nothing more is made.
bool WritePlainText(const viewer::LineDecoder& decoder, const TextSink& sink);

// The same for section i alone: its title and its lines.
bool WriteSectionText(const viewer::LineDecoder& decoder, int i, const TextSink& sink);

}  // namespace tome::output
