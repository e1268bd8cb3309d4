// The source of an image: the inverse of the source parser and the image
// writer. Binding the source of an image that tome-bind made gives back the
// same image; for an image made elsewhere it gives the same text and settings
// (the phrase coding, raw-line marks and run splits may differ).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tome::writer {

// `image` must have passed CheckImage. Returns false, with `error` set, for an
// image the source format cannot express.
bool DumpSource(const std::uint8_t* image, std::size_t size, std::string& source,
                std::string& error);

}  // namespace tome::writer
