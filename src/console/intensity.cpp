#include "console/intensity.h"

namespace tome::console {

namespace {

// CGA mode-control values: 80-column colour text, video on; bit 5 enables
// blinking.
constexpr std::uint8_t kCgaBrightBackground = 0x09, kCgaBlinking = 0x29;

void SetBlinkBit(Video& video, std::uint8_t adapter_class, bool blink) {
    platform::Host& host = video.host();
    if (adapter_class == kAdapterCga) {
        host.PortOut(platform::kPortCgaModeControl, blink ? kCgaBlinking : kCgaBrightBackground);
    } else if (adapter_class == kAdapterEgaVga) {
        platform::Regs r;
        r.ax = 0x1003;
        r.set_bl(blink ? 1 : 0);
        host.VideoBios(r);
    }
}

}  // namespace

void SetBrightBackground(Video& video, std::uint8_t adapter_class) {
    SetBlinkBit(video, adapter_class, false);
}

void SetBlinking(Video& video, std::uint8_t adapter_class) {
    SetBlinkBit(video, adapter_class, true);
}

}  // namespace tome::console
