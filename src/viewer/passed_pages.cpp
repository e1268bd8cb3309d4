#include "viewer/passed_pages.h"

#include <algorithm>

namespace tome::viewer {

// A page read again maps those around it that the page cache holds, some of
// them behind the walk, given back before: each stretch reaches back over
// them. The page of the walk's place is never whole inside what goes back.
void PassedPages::At(const std::uint8_t* at) {
    if (!release_ || at < begin_ || at > end_) return;
    if (!mark_) mark_ = at;
    const std::size_t room = static_cast<std::size_t>(end_ - begin_);
    const std::size_t from = static_cast<std::size_t>(mark_ - begin_);
    const std::size_t to = static_cast<std::size_t>(at - begin_);
    if (to >= from + kStretch) {
        const std::size_t first = from > kAround ? from - kAround : 0;
        release_(begin_ + first, to - first);
        mark_ = at;
    } else if (to + kStretch <= from) {
        const std::size_t last = std::min(room, from + kAround);
        release_(at + 1, last - to - 1);
        mark_ = at;
    }
}

}  // namespace tome::viewer
