/*
 * Switches the top attribute bit between bright background and blink. On CGA it writes the
 * mode-control port; on EGA/VGA it uses the display's blinking switch. Any other adapter class,
 * mono included, is left untouched.
 */
#include "console/intensity.h"

namespace tome::console {

namespace {

// CGA mode-control values: 80-column colour text, video on; bit 5 enables
// blinking.
constexpr std::uint8_t kCgaBrightBackground = 0x09, kCgaBlinking = 0x29;

void SetBlinkBit(Video& video, std::uint8_t adapter_class, bool blink) {
    platform::Display& display = video.display();
    if (adapter_class == kAdapterCga) {
        display.PortOut(platform::kPortCgaModeControl, blink ? kCgaBlinking : kCgaBrightBackground);
    } else if (adapter_class == kAdapterEgaVga) {
        display.SetBlinking(blink);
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
