#include "viewer/image.h"

#include <algorithm>

namespace tome::viewer {

std::string ManuscriptImage::Slot(std::size_t at, int max_length) const {
    const int length = std::min<int>(image_[at], max_length);
    return std::string(reinterpret_cast<const char*>(image_ + at + 1), length);
}

void ManuscriptImage::SetSlot(std::size_t at, int max_length, std::string_view text) {
    const std::size_t length = std::min<std::size_t>(text.size(), max_length);
    image_[at] = static_cast<std::uint8_t>(length);
    std::copy_n(text.begin(), length, image_ + at + 1);
}

}  // namespace tome::viewer
