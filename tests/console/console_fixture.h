// A fresh console toolkit around the headless platform, as the program wires it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/video.h"
#include "platform/headless/platform.h"

namespace tome::console::testing {

struct Console {
    explicit Console(platform::Adapter adapter = platform::Adapter::kVga, int rows = 25)
        : host(rows, adapter) {
        video.VideoInit();
        regions.RegionsInit();
        keyboard.KeyboardInit();
        host.display.ClearVideoCalls();
        host.display.ClearPortLog();
    }

    // Every cell a different character and attribute, so that any cell put
    // back wrongly shows.
    void FillWithPattern() {
        std::uint8_t* mem = host.display.VideoMemory();
        for (std::size_t i = 0; i < host.display.VideoMemorySize(); i += 2) {
            mem[i] = static_cast<std::uint8_t>('A' + (i / 2) % 26);
            mem[i + 1] = static_cast<std::uint8_t>((i / 2) % 251);
        }
    }

    std::vector<std::uint8_t> Screen() const {
        const std::uint8_t* mem = host.display.VideoMemory();
        return {mem, mem + host.display.VideoMemorySize()};
    }

    // Characters of `count` cells from (col, row).
    std::string Text(int col, int row, int count) const {
        return host.display.RowText(row).substr(static_cast<std::size_t>(col - 1),
                                                static_cast<std::size_t>(count));
    }

    int CgaStatusReads() const {
        int reads = 0;
        for (const auto& access : host.display.PortLog())
            if (!access.write && access.port == platform::kPortCgaStatus) ++reads;
        return reads;
    }

    platform::HeadlessPlatform host;
    Video video{host.display};
    Regions regions{video};
    Keyboard keyboard{video, regions, host.keys};
};

// An extended key in the PC convention: 0, then the scan code.
inline std::string Ext(std::uint8_t scan_code) {
    return std::string{'\0', static_cast<char>(scan_code)};
}

}  // namespace tome::console::testing
