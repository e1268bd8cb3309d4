// A fresh viewer with the search wired in, around a headless host that
// records the status row whenever the program pauses or looks for a key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/video.h"
#include "platform/headless_host.h"
#include "search/text_search.h"
#include "support/image_builder.h"
#include "viewer/viewer.h"
#include "viewer/viewer_rig.h"  // Shown

namespace tome::testing {

class RecordingHost : public platform::HeadlessHost {
  public:
    using HeadlessHost::HeadlessHost;

    void Delay(int milliseconds) override {
        paused_row = RowText(Rows());
        paused_attrs.clear();
        for (int c = 1; c <= platform::kScreenColumns; ++c)
            paused_attrs.push_back(AttrAt(c, Rows()));
        HeadlessHost::Delay(milliseconds);
    }
    bool KeyPressed() override {
        polled_rows.push_back(RowText(Rows()));
        return HeadlessHost::KeyPressed();
    }

    std::string paused_row;
    std::vector<std::uint8_t> paused_attrs;
    std::vector<std::string> polled_rows;
};

struct SearchRig {
    explicit SearchRig(const ImageBuilder& builder, int rows = 25,
                       platform::Adapter adapter = platform::Adapter::kVga)
        : host(rows, adapter), bytes(builder.Build()), image(bytes.data()) {
        video.VideoInit();
        regions.RegionsInit();
        keyboard.KeyboardInit();
        viewer.hooks.SearchCommand = [this] { return search.SearchCommand(); };
        viewer.hooks.RepeatSearch = [this] { search.RepeatCommand(); };
    }

    bool Start() {
        try {
            viewer.StartViewer();
            return true;
        } catch (const platform::ProgramEnded&) {
            return false;
        }
    }

    // Runs the command loop until the keys pushed so far are used up.
    void Loop() {
        try {
            viewer.CommandLoop();
        } catch (const platform::ScriptExhausted&) {
        }
    }

    // F, the text typed over the default, Enter, then the scope key.
    void PushFind(std::string_view text, std::uint8_t scope = 'G') {
        host.PushKey('F');
        host.PushKeys(text);
        host.PushKey(console::kKeyEnter);
        host.PushKey(scope);
    }

    // The view moved as the page keys move it.
    void ShowTop(int line) {
        viewer.view.SetTop(line);
        viewer.status.DrawBars();
        viewer.page.DrawPage();
    }

    std::string Row(int row) const { return host.RowText(row); }
    viewer::ViewState& view() { return viewer.view; }
    const search::SearchState& state() const { return search.state(); }
    std::size_t Pauses() const { return host.Delays().size(); }

    RecordingHost host;
    console::Video video{host};
    console::Regions regions{video};
    console::Keyboard keyboard{video, regions};
    std::vector<std::uint8_t> bytes;
    viewer::ManuscriptImage image;
    viewer::Viewer viewer{host, video, regions, keyboard, image};
    search::TextSearch search{viewer};
};

}  // namespace tome::testing
