// A fresh reader around the headless platform, assembled as the program
// entry assembles it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/platform.h"
#include "reader/reader.h"
#include "support/image_builder.h"

namespace tome::testing {

struct ViewerRig {
    explicit ViewerRig(const ImageBuilder& builder, int rows = 25,
                       platform::Adapter adapter = platform::Adapter::kVga)
        : host(rows, adapter), bytes(builder.Build()) {}

    // Start-up; false when the program ended on the way (exit code kept).
    bool Start() {
        try {
            viewer.StartViewer();
            return true;
        } catch (const platform::ProgramEnded& end) {
            exit_code = end.exit_code;
            return false;
        }
    }

    // Runs the command loop on the keys pushed so far. Returns true when the
    // loop ended with Q, false when it ran out of keys or the program ended.
    bool Loop() {
        try {
            viewer.CommandLoop();
            return true;
        } catch (const platform::ScriptExhausted&) {
        } catch (const platform::ProgramEnded& end) {
            exit_code = end.exit_code;
        }
        return false;
    }

    std::string Row(int row) const { return host.display.RowText(row); }
    viewer::ViewState& view() { return viewer.view; }

    platform::HeadlessPlatform host;
    std::vector<std::uint8_t> bytes;
    reader::Reader reader{host.services(), bytes.data(), bytes.size()};
    viewer::ManuscriptImage& image = reader.image;  // the copy in the arena
    console::Video& video = reader.video;
    console::Regions& regions = reader.regions;
    console::Keyboard& keyboard = reader.keyboard;
    viewer::Viewer& viewer = reader.viewer;
    int exit_code = -1;
};

// A text row as the page shows it: margin, then the text padded to 80.
inline std::string Shown(const std::string& text, int margin = 0) {
    std::string row = std::string(margin, ' ') + text;
    row.resize(80, ' ');
    return row;
}

}  // namespace tome::testing
