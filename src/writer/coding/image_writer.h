// Turns a manuscript into an image: the header block and the coded text
// stream laid out as the reader expects them, every limit of the format
// checked first.
#pragma once

#include <cstdint>
#include <vector>

#include "writer/manuscript.h"

namespace tome::writer {

// Checks every limit of the format and codes the manuscript into `image`: the
// standard form (kImageSize bytes) whenever the manuscript fits it, otherwise the
// large form; a manuscript of UTF-8 texts always the Unicode form. Returns false when a limit of
// the large form is broken or the bind runs out of memory; `errors` then names the source line and
// the limit for each.
bool BuildImage(const Manuscript& manuscript, std::vector<std::uint8_t>& image,
                Diagnostics& errors);

}  // namespace tome::writer
