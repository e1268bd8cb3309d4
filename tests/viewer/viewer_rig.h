// A fresh viewer around the headless host, with the toolkit started as the
// program entry starts it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/video.h"
#include "platform/headless_host.h"
#include "support/image_builder.h"
#include "viewer/viewer.h"

namespace tome::testing {

struct ViewerRig {
    explicit ViewerRig(const ImageBuilder& builder, int rows = 25,
                       platform::Adapter adapter = platform::Adapter::kVga)
        : host(rows, adapter), bytes(builder.Build()), image(bytes.data()) {
        video.VideoInit();
        regions.RegionsInit();
        keyboard.KeyboardInit();
    }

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

    std::string Row(int row) const { return host.RowText(row); }
    viewer::ViewState& view() { return viewer.view; }

    platform::HeadlessHost host;
    console::Video video{host};
    console::Regions regions{video};
    console::Keyboard keyboard{video, regions};
    std::vector<std::uint8_t> bytes;
    viewer::ManuscriptImage image;
    viewer::Viewer viewer{host, video, regions, keyboard, image};
    int exit_code = -1;
};

// A text row as the page shows it: margin, then the text padded to 80.
inline std::string Shown(const std::string& text, int margin = 0) {
    std::string row = std::string(margin, ' ') + text;
    row.resize(80, ' ');
    return row;
}

}  // namespace tome::testing
