// A fresh reader around the headless platform, with its console toolkit at
// hand.
#pragma once

#include <string>

#include "support/reader_rig.h"

namespace tome::testing {

struct ViewerRig : ReaderRig {
    using ReaderRig::ReaderRig;

    console::Video& video = reader.video;
    console::Regions& regions = reader.regions;
    console::Keyboard& keyboard = reader.keyboard;
};

// A text row as the page shows it: margin, then the text padded to 80.
inline std::string Shown(const std::string& text, int margin = 0) {
    std::string row = std::string(margin, ' ') + text;
    row.resize(80, ' ');
    return row;
}

}  // namespace tome::testing
