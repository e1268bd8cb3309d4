#include "viewer/embedded_image.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "viewer/image_check.h"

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
// in the executable's data and not left to be zero-filled at load time. The
// image starts a page (the marker ends the page in front of it) and has the
// pages it reaches to itself, so that the reader can keep it where it was
// loaded (MemoryArena::HoldInPlace).
struct alignas(kImagePage) EmbeddedBlock {
    std::array<char, kImagePage - kMarkerSize> lead;
    std::array<char, kMarkerSize> marker;
    std::uint8_t image[kImageSize];
    std::uint8_t tail[kImageRoom - kImageSize];
};
static_assert(offsetof(EmbeddedBlock, image) == kImagePage &&
              sizeof(EmbeddedBlock) == kImagePage + kImageRoom);

EmbeddedBlock embedded_block = {{}, JoinMarker(), {}, {}};

}  // namespace

std::uint8_t* EmbeddedImage() {
    return embedded_block.image;
}

namespace {

constexpr std::size_t kPlaceFields = 3;
constexpr std::size_t kPlaceFieldSize = 8;

}  // namespace

bool ReadAppendedPlace(const std::uint8_t* block, AppendedImage& place) {
    if (std::memcmp(block, kAppendedMark, kAppendedMarkSize) != 0) return false;
    std::uint64_t fields[kPlaceFields] = {};
    for (std::size_t f = 0; f < kPlaceFields; ++f)
        for (std::size_t k = kPlaceFieldSize; k-- > 0;)
            fields[f] = fields[f] << 8 | block[kAppendedMarkSize + f * kPlaceFieldSize + k];
    place = {fields[0], fields[1], fields[2]};
    return true;
}

void WriteAppendedPlace(std::uint8_t* block, const AppendedImage& place) {
    std::fill_n(block, kImageSize, 0);
    std::memcpy(block, kAppendedMark, kAppendedMarkSize);
    const std::uint64_t fields[kPlaceFields] = {place.reader_length, place.offset, place.size};
    for (std::size_t f = 0; f < kPlaceFields; ++f)
        for (std::size_t k = 0; k < kPlaceFieldSize; ++k)
            block[kAppendedMarkSize + f * kPlaceFieldSize + k] =
                static_cast<std::uint8_t>(fields[f] >> (8 * k));
}

std::string EmbeddedImageProblem(const std::uint8_t* image, std::size_t size,
                                 const PageRelease& release) {
    if (size == kImageSize && ImageIsEmpty(image))
        return "this reader carries no manuscript: bind one with tome-bind";
    std::string fault = CheckImageFrame(image, size, release);
    if (fault.empty()) return fault;
    return "the manuscript in this reader is damaged: " + fault;
}

}  // namespace tome::viewer
