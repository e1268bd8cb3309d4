#include "platform/terminal/services.h"

#include <algorithm>

#include "platform/terminal/session.h"

namespace tome::platform {

// Input is read only while no key is decoded: more of it would not change
// the answer.
bool TerminalKeys::KeyPressed() {
    if (session_.TakeDroppedKeys()) decoder_.Clear();
    session_.HandleSignals();
    if (!decoder_.HasKey()) session_.ReadInput(decoder_);
    decoder_.Expire(MonotonicMilliseconds());
    return decoder_.HasKey();
}

std::uint8_t TerminalKeys::ReadKey() {
    while (!KeyPressed()) Idle();
    return decoder_.TakeKey();
}

// Input that is there ends the wait at once; the next KeyPressed reads it.
void TerminalKeys::Idle() {
    display_.Present();
    if (session_.TakeDroppedKeys()) decoder_.Clear();
    session_.HandleSignals();
    decoder_.Expire(MonotonicMilliseconds());
    if (decoder_.HasKey()) return;
    if (session_.TakeResizeNews()) return;
    // Held bytes (a lone Esc so far) wake the wait when their time is up.
    session_.WaitForInput(decoder_.MillisecondsToExpiry(MonotonicMilliseconds()), true);
    session_.HandleSignals();
}

void TerminalClock::Delay(int milliseconds) {
    display_.Present();
    const std::uint64_t end =
        MonotonicMilliseconds() + static_cast<std::uint64_t>(std::max(milliseconds, 0));
    for (;;) {
        session_.HandleSignals();
        const std::uint64_t now = MonotonicMilliseconds();
        if (now >= end) return;
        session_.WaitForInput(static_cast<int>(end - now), false);
    }
}

std::uint64_t TerminalClock::NowMilliseconds() {
    return MonotonicMilliseconds();
}

void TerminalExit::EndProcess(int exit_code) {
    session_.EndProcess(exit_code);
}

void TerminalCommandLine::WriteStdout(std::string_view text) {
    session_.WriteStdout(text);
}

}  // namespace tome::platform
