// A fresh reader around the headless platform that records the status row
// whenever the program pauses or looks for a key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/reader_rig.h"
#include "viewer/viewer.h"
#include "viewer/viewer_rig.h"  // Shown

namespace tome::testing {

// The status row whenever the program pauses or looks for a key, seen
// through the clock and keyboard it uses: the headless platform's, once the
// rig has wired them.
struct Recorder : platform::Clock, platform::KeyInput {
    platform::Services Wire(platform::HeadlessPlatform& host) {
        host_ = &host;
        return {
            host.display,        *this,        *this,       host.exit,          host.command_line,
            host.files,          host.printer, host.drives, host.program_start, host.arena,
            host.expanded_memory};
    }

    void Delay(int milliseconds) override {
        const platform::Display& display = host_->display;
        paused_row = display.RowText(display.Rows());
        paused_attrs.clear();
        for (int c = 1; c <= platform::kScreenColumns; ++c)
            paused_attrs.push_back(display.AttrAt(c, display.Rows()));
        host_->clock.Delay(milliseconds);
    }
    std::uint64_t NowMilliseconds() override { return host_->clock.NowMilliseconds(); }
    bool KeyPressed() override {
        polled_rows.push_back(host_->display.RowText(host_->display.Rows()));
        return host_->keys.KeyPressed();
    }
    std::uint8_t ReadKey() override { return host_->keys.ReadKey(); }
    char32_t LastCharacter() override { return host_->keys.LastCharacter(); }
    void Idle() override { host_->keys.Idle(); }

    std::string paused_row;
    std::vector<std::uint8_t> paused_attrs;
    std::vector<std::string> polled_rows;

  private:
    platform::HeadlessPlatform* host_ = nullptr;
};

// The recorder, made before the rig's reader that is wired through it.
struct RecorderHolder {
    Recorder recorder;
};

constexpr std::uint8_t kHit = 0x30;  // black on cyan

// count lines "Line n", with "a needle here" added to the lines in hits.
inline ImageBuilder Manuscript(int count, const std::vector<int>& hits) {
    ImageBuilder b;
    for (int n = 1; n <= count; ++n) {
        std::string line = "Line " + std::to_string(n);
        for (int h : hits)
            if (h == n) line += " a needle here";
        b.Line(line);
    }
    return b;
}

struct SearchRig : RecorderHolder, ReaderRig {
    explicit SearchRig(const ImageBuilder& builder, int rows = 25,
                       platform::Adapter adapter = platform::Adapter::kVga)
        : ReaderRig(builder, rows, adapter,
                    [this](platform::HeadlessPlatform& host) { return recorder.Wire(host); }) {}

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

    const search::SearchState& state() const { return search.state(); }
    std::size_t Pauses() const { return host.clock.Delays().size(); }

    search::TextSearch& search = reader.text_search;
};

}  // namespace tome::testing
