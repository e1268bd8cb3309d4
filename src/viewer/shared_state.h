// State that the commands above the viewer share: kept here so that each
// reaches it without knowing the others.
#pragma once

#include <cstdint>

#include "viewer/image.h"

namespace tome::viewer {

// The line range of a search scan, also set by the output range question.
struct OutputRange {
    LineNumber RangeFirst = 0;
    LineNumber RangeLast = 0;
};

}  // namespace tome::viewer
