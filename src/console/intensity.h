// Background intensity: the top attribute bit as bright background or blink.
#pragma once

#include <cstdint>

#include "console/video.h"

namespace tome::console {

// Adapter classes, as the viewer decides them when it takes the screen.
constexpr std::uint8_t kAdapterMono = 1, kAdapterCga = 2, kAdapterEgaVga = 3;

void SetBrightBackground(Video& video, std::uint8_t adapter_class);
void SetBlinking(Video& video, std::uint8_t adapter_class);

}  // namespace tome::console
