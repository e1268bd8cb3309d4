// A fresh reader around the headless platform, its files and printer in
// memory, that notes the status row whenever it waits with no key left.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/reader_rig.h"

namespace tome::testing {

struct OutputRig : ReaderRig {
    explicit OutputRig(const ImageBuilder& builder, int rows = 25) : ReaderRig(builder, rows) {
        host.on_idle = [this](platform::HeadlessPlatform& h) {
            const std::string row = StatusRow();
            status_rows.push_back(row);
            if (answer && row.find(answer_to) != std::string::npos) {
                h.keys.PushKey(answer);
                answer = 0;
            }
        };
    }

    void Keys(std::string_view keys) { host.keys.PushKeys(keys); }

    // T, the range key, the name typed over the default and Enter.
    void PushSend(char range, std::string_view name) {
        host.keys.PushKey('T');
        host.keys.PushKey(static_cast<std::uint8_t>(range));
        host.keys.PushKeys(name);
        host.keys.PushKey(console::kKeyEnter);
    }

    platform::HeadlessFiles& files = host.files;
    platform::HeadlessPrinter& printer = host.printer;
    output::FileSender& sender = reader.file_sender;
    output::Printing& printing = reader.printing;
    // What the output commands work with, for the range question alone.
    output::OutputContext context = reader::OutputContextOf(viewer, reader.text_search);
    // A key pushed once, when the program waits with this text on the status row.
    std::uint8_t answer = 0;
    std::string answer_to;
    // The status row whenever the program waited for a key with none left.
    std::vector<std::string> status_rows;
};

}  // namespace tome::testing
