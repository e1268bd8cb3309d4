#include "console/timer.h"

namespace tome::console {

namespace {

// Control bytes: channel 0, low then high byte, binary count; mode 2 (rate
// generator) or mode 3 (square wave).
constexpr std::uint8_t kChannel0RateGenerator = 0x34, kChannel0SquareWave = 0x36;

// Reload value 0 counts as 65536: the usual BIOS tick of about 18.2 a second.
void WriteChannel0(platform::Display& display, std::uint8_t control) {
    display.PortOut(platform::kPortTimerControl, control);
    display.PortOut(platform::kPortTimerChannel0, 0x00);
    display.PortOut(platform::kPortTimerChannel0, 0x00);
}

}  // namespace

void Timer::TimerInit() {
    saved_exit_ = exit_.ExitProc();
    exit_.SetExitProc([this] { TimerExit(); });
    WriteChannel0(display_, kChannel0RateGenerator);
}

void Timer::TimerExit() {
    exit_.SetExitProc(std::move(saved_exit_));
    saved_exit_ = nullptr;
    WriteChannel0(display_, kChannel0SquareWave);
}

}  // namespace tome::console
