// A fresh console toolkit around a headless host, as the program wires it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/video.h"
#include "platform/headless_host.h"

namespace tome::console::testing {

struct Console {
    explicit Console(platform::Adapter adapter = platform::Adapter::kVga, int rows = 25)
        : host(rows, adapter) {
        video.VideoInit();
        regions.RegionsInit();
        keyboard.KeyboardInit();
        host.ClearBiosLog();
        host.ClearPortLog();
    }

    // Every cell a different character and attribute, so that any cell put
    // back wrongly shows.
    void FillWithPattern() {
        std::uint8_t* mem = host.VideoMemory();
        for (std::size_t i = 0; i < host.VideoMemorySize(); i += 2) {
            mem[i] = static_cast<std::uint8_t>('A' + (i / 2) % 26);
            mem[i + 1] = static_cast<std::uint8_t>((i / 2) % 251);
        }
    }

    std::vector<std::uint8_t> Screen() const {
        const std::uint8_t* mem = host.VideoMemory();
        return {mem, mem + host.VideoMemorySize()};
    }

    // Characters of `count` cells from (col, row).
    std::string Text(int col, int row, int count) const {
        return host.RowText(row).substr(static_cast<std::size_t>(col - 1),
                                        static_cast<std::size_t>(count));
    }

    int CgaStatusReads() const {
        int reads = 0;
        for (const auto& access : host.PortLog())
            if (!access.write && access.port == platform::kPortCgaStatus) ++reads;
        return reads;
    }

    platform::HeadlessHost host;
    Video video{host};
    Regions regions{video};
    Keyboard keyboard{video, regions};
};

// An extended key in the PC convention: 0, then the scan code.
inline std::string Ext(std::uint8_t scan_code) {
    return std::string{'\0', static_cast<char>(scan_code)};
}

}  // namespace tome::console::testing
