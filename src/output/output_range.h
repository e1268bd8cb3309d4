// The question both output commands ask first: the whole manuscript, the
// section in view or the lines on the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "viewer/viewer.h"

namespace tome::output {

// Sets the viewer's RangeFirst and RangeLast from the answer. PromptExitKey
// is 27 when the question was left with Esc (the range then stays), else 0.
void ChooseOutputRange(viewer::Viewer& v);

// Puts a question with its default answer on the status row in the message
// colour, the cursor on the answer's letter.
void AskOnStatusRow(viewer::Viewer& v, std::string_view question);

// Puts the question up with `ask` and waits for one of the ordinary keys in
// `answers` (letters in capitals), which it gives in capitals. Extended keys
// never answer; after a resize the question is put up again.
std::uint8_t AnswerKey(viewer::Viewer& v, std::string_view answers,
                       const std::function<void()>& ask);

// Takes a waiting key, if any, between two output lines; true for a plain Esc.
bool EscWaiting(viewer::Viewer& v);

}  // namespace tome::output
