#include "viewer/image.h"

#include <algorithm>
#include <cstring>

namespace tome::viewer {

ImageForm FormOf(const std::uint8_t* image, std::size_t size) {
    return size >= large::kMarkSize && std::memcmp(image, large::kMark, large::kMarkSize) == 0
               ? ImageForm::kLarge
               : ImageForm::kStandard;
}

namespace {

// The size a large image's header gives: the fixed part and its tables and
// stream; 0 when the bytes are too few to hold the fixed part.
std::uint64_t LargeSizeOf(const std::uint8_t* image) {
    return large::ImageSize(
        large::Long(image, large::kSectionCount), large::Long(image, large::kSectionStartCount),
        large::Long(image, large::kLineCount), large::Long(image, large::kStreamSize));
}

}  // namespace

ManuscriptImage::ManuscriptImage(std::uint8_t* image)
    : ManuscriptImage(image, FormOf(image, large::kMarkSize) == ImageForm::kLarge
                                 ? static_cast<std::size_t>(LargeSizeOf(image))
                                 : kImageSize) {}

ManuscriptImage::ManuscriptImage(std::uint8_t* image, std::size_t size)
    : image_(image), size_(size), form_(FormOf(image, size)) {
    if (form_ == ImageForm::kStandard) {
        at_ = {offset::kLeftMargin,
               offset::kColourScheme,
               offset::kDocTitle,
               offset::kTitlePageCount,
               offset::kTitlePageLines,
               offset::kMenuStyle,
               offset::kPhraseCoding,
               offset::kInfoCount,
               offset::kInfoLines,
               offset::kOutputPermission,
               offset::kSectionTitles,
               offset::kSectionStarts,
               offset::kLineOffsets,
               kHeaderSize,
               2};
        sectionCount_ = image_[offset::kSectionCount];
        sectionStartCount_ = image_[offset::kSectionStartCount];
        lineCount_ = Number(offset::kLineCount, 2);
        streamSize_ = kStreamSize;
        return;
    }
    sectionCount_ = static_cast<LineNumber>(large::Long(image_, large::kSectionCount));
    sectionStartCount_ = static_cast<LineNumber>(large::Long(image_, large::kSectionStartCount));
    lineCount_ = static_cast<LineNumber>(large::Long(image_, large::kLineCount));
    streamSize_ = static_cast<std::size_t>(large::Long(image_, large::kStreamSize));
    const std::size_t starts =
        large::kTables + (kSectionTitleLength + 1) * static_cast<std::size_t>(sectionCount_);
    const std::size_t offsets =
        starts + large::kLongSize * static_cast<std::size_t>(sectionStartCount_);
    const std::size_t stream = offsets + large::kLongSize * static_cast<std::size_t>(lineCount_);
    at_ = {large::kLeftMargin,
           large::kColourScheme,
           large::kDocTitle,
           large::kTitlePageCount,
           large::kTitlePageLines,
           large::kMenuStyle,
           large::kPhraseCoding,
           large::kInfoCount,
           large::kInfoLines,
           large::kOutputPermission,
           large::kTables,
           starts,
           offsets,
           stream,
           large::kLongSize};
}

std::string ManuscriptImage::Slot(std::size_t at, int max_length) const {
    const int length = std::min<int>(image_[at], max_length);
    return std::string(reinterpret_cast<const char*>(image_ + at + 1), length);
}

void ManuscriptImage::SetSlot(std::size_t at, int max_length, std::string_view text) {
    const std::size_t length = std::min<std::size_t>(text.size(), max_length);
    image_[at] = static_cast<std::uint8_t>(length);
    std::copy_n(text.begin(), length, image_ + at + 1);
}

void ManuscriptImage::SetPageRelease(const PageRelease& release) {
    const std::uint8_t* offsets = image_ + at_.lineOffsets;
    offsets_walk_ =
        PassedPages(release, offsets, offsets + at_.entry * static_cast<std::size_t>(lineCount_));
    text_walk_ = PassedPages(release, stream(), stream() + streamSize_);
}

}  // namespace tome::viewer
