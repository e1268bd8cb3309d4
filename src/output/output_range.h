// The question both output commands ask first: the whole manuscript, the
// section in view or the lines on the screen.
#pragma once

#include <cstdint>

#include "viewer/viewer.h"

namespace tome::output {

// Sets the viewer's RangeFirst and RangeLast from the answer. PromptExitKey
// is 27 when the question was left with Esc (the range then stays), else 0.
void ChooseOutputRange(viewer::Viewer& v);

}  // namespace tome::output
