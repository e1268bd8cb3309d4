// A fresh reader around the headless platform, assembled as the program
// entry assembles it, that records the status row whenever the program
// pauses or looks for a key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/platform.h"
#include "reader/reader.h"
#include "support/image_builder.h"
#include "viewer/viewer.h"
#include "viewer/viewer_rig.h"  // Shown

namespace tome::testing {

// The status row whenever the program pauses or looks for a key, seen
// through the clock and keyboard it uses.
struct Recorder : platform::Clock, platform::KeyInput {
    explicit Recorder(platform::HeadlessPlatform& host) : host_(host) {}

    void Delay(int milliseconds) override {
        const platform::Display& display = host_.display;
        paused_row = display.RowText(display.Rows());
        paused_attrs.clear();
        for (int c = 1; c <= platform::kScreenColumns; ++c)
            paused_attrs.push_back(display.AttrAt(c, display.Rows()));
        host_.clock.Delay(milliseconds);
    }
    std::uint64_t NowMilliseconds() override { return host_.clock.NowMilliseconds(); }
    bool KeyPressed() override {
        polled_rows.push_back(host_.display.RowText(host_.display.Rows()));
        return host_.keys.KeyPressed();
    }
    std::uint8_t ReadKey() override { return host_.keys.ReadKey(); }
    void Idle() override { host_.keys.Idle(); }

    std::string paused_row;
    std::vector<std::uint8_t> paused_attrs;
    std::vector<std::string> polled_rows;

  private:
    platform::HeadlessPlatform& host_;
};

struct SearchRig {
    explicit SearchRig(const ImageBuilder& builder, int rows = 25,
                       platform::Adapter adapter = platform::Adapter::kVga)
        : host(rows, adapter), bytes(builder.Build()) {}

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
        host.keys.PushKey('F');
        host.keys.PushKeys(text);
        host.keys.PushKey(console::kKeyEnter);
        host.keys.PushKey(scope);
    }

    // The view moved as the page keys move it.
    void ShowTop(int line) {
        viewer.view.SetTop(line);
        viewer.status.DrawBars();
        viewer.page.DrawPage();
    }

    std::string Row(int row) const { return host.display.RowText(row); }
    viewer::ViewState& view() { return viewer.view; }
    const search::SearchState& state() const { return search.state(); }
    std::size_t Pauses() const { return host.clock.Delays().size(); }

    platform::HeadlessPlatform host;
    Recorder recorder{host};
    std::vector<std::uint8_t> bytes;
    reader::Reader reader{
        {host.display, recorder, recorder, host.exit, host.command_line, host.files, host.printer,
         host.drives, host.program_start, host.arena, host.expanded_memory},
        bytes.data(), bytes.size()};
    viewer::ManuscriptImage& image = reader.image;
    viewer::Viewer& viewer = reader.viewer;
    search::TextSearch& search = reader.text_search;
};

}  // namespace tome::testing
