// The names of sections that links use: a heading's words as a web page's
// anchor takes them, so that a Markdown link to a heading finds its section.
#pragma once

#include <string>
#include <string_view>

#include "viewer/section_names.h"

namespace tome::writer {

// The anchor of a UTF-8 heading, by the one rule the reader's deep links and
// the web page name sections by (viewer::AnchorOf).
std::string AnchorOf(std::string_view heading);

// Anchors made unique in the order of their headings, as the reader makes
// its sections' names unique.
using viewer::AnchorNames;

}  // namespace tome::writer
