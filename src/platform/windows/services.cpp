/*
 * Keyboard, clock, exit and standard output forward to the shared ConsoleSession. Reading keys and
 * delaying both present the display first and check control events while they wait, so Ctrl+C or a
 * closing console can end the program during either.
 */
#include "platform/windows/services.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/session.h"

namespace tome::platform {

bool ConsoleKeys::KeyPressed() {
    session_.HandleControlEvents();
    session_.ReadInput(pending_);
    return !pending_.keys.empty();
}

std::uint8_t ConsoleKeys::ReadKey() {
    while (!KeyPressed()) Idle();
    const KeyByte key = pending_.keys.front();
    pending_.keys.pop_front();
    last_character_ = key.ch;
    return key.code;
}

void ConsoleKeys::Idle() {
    display_.Present();
    if (KeyPressed()) return;
    if (display_.AnnounceResize()) return;
    session_.WaitForInput(-1, true);
}

void ConsoleClock::Delay(int milliseconds) {
    display_.Present();
    const std::uint64_t end =
        NowMilliseconds() + static_cast<std::uint64_t>(std::max(milliseconds, 0));
    for (;;) {
        session_.HandleControlEvents();
        const std::uint64_t now = NowMilliseconds();
        if (now >= end) return;
        // Only the control event wakes this, leaving typed keys in the console. The remaining time
        // is measured again after each wake.
        session_.WaitForInput(static_cast<int>(end - now), false);
    }
}

std::uint64_t ConsoleClock::NowMilliseconds() {
    return GetTickCount64();
}

void ConsoleExit::EndProcess(int exit_code) {
    session_.EndProcess(exit_code);
}

void ConsoleCommandLine::WriteStdout(std::string_view text) {
    session_.WriteStdout(text);
}

}  // namespace tome::platform
