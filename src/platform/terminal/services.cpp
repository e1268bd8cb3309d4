#include "platform/terminal/services.h"

#include <algorithm>
#include <csignal>

#include "platform/terminal/screen_owner.h"

namespace tome::platform {

void TerminalKeys::TakeEvents() {
    if (waiter_.TakeDroppedKeys()) decoder_.Clear();
    owner_.Act(waiter_.TakeEvents());
}

// A terminal that has gone away ends the program as a hang-up does.
void TerminalKeys::ReadInput() {
    if (owner_.HasKeys() && !waiter_.ReadInput(decoder_)) owner_.EndBySignal(SIGHUP);
}

// Input is read only while no key is decoded: more of it would not change
// the answer.
bool TerminalKeys::KeyPressed() {
    TakeEvents();
    if (!decoder_.HasKey()) ReadInput();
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
    TakeEvents();
    decoder_.Expire(MonotonicMilliseconds());
    if (decoder_.HasKey() || display_.AnnounceResize()) return;
    // Held bytes (a lone Esc so far) wake the wait when their time is up;
    // with none, the wait is the read of the next key itself.
    const int expiry = decoder_.MillisecondsToExpiry(MonotonicMilliseconds());
    if (expiry < 0 && owner_.HasKeys()) {
        if (!waiter_.ReadWaiting(decoder_)) owner_.EndBySignal(SIGHUP);
        TakeEvents();
        return;
    }
    owner_.Act(waiter_.Wait(expiry, true));
}

void TerminalClock::Delay(int milliseconds) {
    display_.Present();
    const std::uint64_t end =
        MonotonicMilliseconds() + static_cast<std::uint64_t>(std::max(milliseconds, 0));
    owner_.Act(waiter_.TakeEvents());
    for (;;) {
        const std::uint64_t now = MonotonicMilliseconds();
        if (now >= end) return;
        owner_.Act(waiter_.Wait(static_cast<int>(end - now), false));
    }
}

std::uint64_t TerminalClock::NowMilliseconds() {
    return MonotonicMilliseconds();
}

void TerminalExit::EndProcess(int exit_code) {
    owner_.EndProcess(exit_code);
}

void TerminalCommandLine::WriteStdout(std::string_view text) {
    owner_.WriteStdout(text);
}

}  // namespace tome::platform
