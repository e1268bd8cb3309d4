// A fresh viewer with both output commands wired in, around the headless
// host, files and printer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/video.h"
#include "output/printing.h"
#include "output/send_to_file.h"
#include "platform/headless_files.h"
#include "platform/headless_host.h"
#include "support/image_builder.h"
#include "viewer/viewer.h"

namespace tome::testing {

struct OutputRig {
    explicit OutputRig(const ImageBuilder& builder, int rows = 25)
        : host(rows, platform::Adapter::kVga), bytes(builder.Build()), image(bytes.data()) {
        video.VideoInit();
        regions.RegionsInit();
        keyboard.KeyboardInit();
        viewer.hooks.SendToFile = [this] { sender.SendToFile(); };
        viewer.hooks.PrintCommand = [this] { printing.PrintCommand(); };
        host.on_idle = [this](platform::HeadlessHost& h) {
            status_rows.push_back(h.RowText(h.Rows()));
            if (answer && h.RowText(h.Rows()).find(answer_to) != std::string::npos) {
                h.PushKey(answer);
                answer = 0;
            }
        };
    }

    void Start() {
        try {
            viewer.StartViewer();
        } catch (const platform::ScriptExhausted&) {
        }
    }

    // Runs the command loop until the keys pushed so far are used up.
    void Loop() {
        try {
            viewer.CommandLoop();
        } catch (const platform::ScriptExhausted&) {
        }
    }

    void Keys(std::string_view keys) { host.PushKeys(keys); }

    // T, the range key, the name typed over the default and Enter.
    void PushSend(char range, std::string_view name) {
        host.PushKey('T');
        host.PushKey(static_cast<std::uint8_t>(range));
        host.PushKeys(name);
        host.PushKey(console::kKeyEnter);
    }

    std::string StatusRow() const { return host.RowText(host.Rows()); }

    platform::HeadlessHost host;
    console::Video video{host};
    console::Regions regions{video};
    console::Keyboard keyboard{video, regions};
    std::vector<std::uint8_t> bytes;
    viewer::ManuscriptImage image;
    viewer::Viewer viewer{host, video, regions, keyboard, image};
    platform::HeadlessFiles files;
    platform::HeadlessPrinter printer;
    output::FileSender sender{viewer, files};
    output::Printing printing{viewer, printer};
    // A key pushed once, when the program waits with this text on the status row.
    std::uint8_t answer = 0;
    std::string answer_to;
    // The status row whenever the program waited for a key with none left.
    std::vector<std::string> status_rows;
};

}  // namespace tome::testing
