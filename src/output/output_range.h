// What both output commands work with, and the question they ask first: the
// whole manuscript, the section in view or the lines on the screen.
#pragma once

#include <functional>
#include <optional>

#include "console/keyboard.h"
#include "console/video.h"
#include "platform/display.h"
#include "viewer/colours.h"
#include "viewer/image.h"
#include "viewer/line_decode.h"
#include "viewer/page.h"
#include "viewer/status_line.h"

namespace tome::output {

struct OutputContext {
    const viewer::ManuscriptImage& image;
    const viewer::LineDecoder& decoder;
    const viewer::ViewState& view;
    viewer::Page& page;
    viewer::StatusLine& status;
    const viewer::Colours& colours;
    console::Video& video;
    console::Keyboard& keyboard;
    platform::Display& display;
    // Told of every range the question gives: a repeat search goes on in it.
    std::function<void(const viewer::LineRange&)> rangeChosen;
};

// The range the answer names, or nothing when the question was left with Esc.
// `as_laid_out` tells the reader that flowing text goes out laid out as the
// screen shows it.
std::optional<viewer::LineRange> ChooseOutputRange(const OutputContext& v,
                                                   bool as_laid_out = false);

}  // namespace tome::output
