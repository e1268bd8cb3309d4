// Turns a manuscript into an image: the header block and the coded text
// stream laid out as the reader expects them, every limit of the format
// checked first.
#pragma once

#include <cstdint>
#include <vector>

#include "writer/manuscript.h"

namespace tome::writer {

// Checks every limit of the format and codes the manuscript into `image`
// (kImageSize bytes). Returns false when a limit is broken; `errors` then
// names the source line and the limit for each.
bool BuildImage(const Manuscript& manuscript, std::vector<std::uint8_t>& image,
                Diagnostics& errors);

}  // namespace tome::writer
