// The check of a manuscript image before the reader trusts it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "viewer/image.h"
#include "viewer/passed_pages.h"

namespace tome::viewer {

// Checks the invariants the reader relies on to stay inside the image: counts,
// string lengths and the margin within their limits, every line inside the
// stream, ended by a 13 and starting right behind the line before, section
// starts increasing and within 1..lineCount (one per section title), block
// runs not cut by the line end, lines at most 255 columns wide; in the
// Unicode form every string and run sound UTF-8 without control characters,
// no run empty, and no byte above ASCII outside a run but a phrase code.
// `size` is the bytes there are: exactly kImageSize for the standard form,
// exactly what its counts make for the others. Returns an empty string for a
// sound image, otherwise a one-line description of the first fault.
std::string CheckImage(const std::uint8_t* image, std::size_t size);

// The part of the check that does not read the text: for the standard form
// the whole check (the image is small); for the others the fixed part, the
// sizes of the tables and the stream against `size`, the strings, the
// section starts, the line offsets rising from 0 inside the stream, and the
// stream's last byte a line end. Together with ManuscriptImage::Line this
// keeps every read inside the image; a fault inside a line of a large or
// Unicode image then shows as a wrong line (or as malformed UTF-8), never as
// a read outside it. The pages of the line offsets go back by `release` as
// the check passes them.
std::string CheckImageFrame(const std::uint8_t* image, std::size_t size,
                            const PageRelease& release = {});

}  // namespace tome::viewer
