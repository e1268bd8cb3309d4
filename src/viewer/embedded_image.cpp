#include "viewer/embedded_image.h"

#include <array>

namespace tome::viewer {

namespace {

constexpr std::array<char, kMarkerSize> JoinMarker() {
    std::array<char, kMarkerSize> marker{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < kMarkerHeadSize; ++i) marker[at++] = kMarkerHead[i];
    for (std::size_t i = 0; at < kMarkerSize; ++i) marker[at++] = kMarkerTail[i];
    return marker;
}

// The marker is not all zero, so the whole block, image included, is stored
// in the executable's data and not left to be zero-filled at load time.
struct EmbeddedBlock {
    std::array<char, kMarkerSize> marker;
    std::uint8_t image[kImageSize];
};
static_assert(sizeof(EmbeddedBlock) == kMarkerSize + kImageSize);

EmbeddedBlock embedded_block = {JoinMarker(), {}};

}  // namespace

std::uint8_t* EmbeddedImage() {
    return embedded_block.image;
}

std::string EmbeddedImageProblem(const std::uint8_t* image) {
    if (ImageIsEmpty(image)) return "this reader carries no manuscript: bind one with tome-bind";
    std::string fault = CheckImage(image);
    if (fault.empty()) return fault;
    return "the manuscript in this reader is damaged: " + fault;
}

}  // namespace tome::viewer
