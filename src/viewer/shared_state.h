// State that the commands above the viewer share: kept here so that each
// reaches it without knowing the others.
#pragma once

#include <cstdint>

namespace tome::viewer {

// The line range of a search scan, also set by the output range question.
struct OutputRange {
    std::uint16_t RangeFirst = 0;
    std::uint16_t RangeLast = 0;
};

}  // namespace tome::viewer
