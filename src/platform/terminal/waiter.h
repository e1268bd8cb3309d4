// The one place the terminal host waits: it turns what comes from the
// terminal, the wake pipe and signals into events, and reads what the
// terminal has sent. The keys, the clock and the loan wait here; the screen
// owner acts on the events they hand it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace tome::platform {

// Milliseconds on the system's monotonic clock.
std::uint64_t MonotonicMilliseconds();

// What a signal means to the host.
struct TerminalEvent {
    enum Kind {
        kResize,    // the terminal's size may have changed
        kStop,      // Ctrl+Z while the screen is taken
        kContinue,  // going on after a stop from outside
        kChild,     // a child program stopped or ended
        kEnd,       // a signal that ends the program
    };
    Kind kind;
    int signal = 0;
};

class TerminalWaiter {
  public:
    explicit TerminalWaiter(int tty_fd) : tty_fd_(tty_fd) {}

    // The events that came since the last look, oldest first; costs no call
    // to the system while none came.
    std::vector<TerminalEvent> TakeEvents();
    // Sleeps in the kernel until an event comes, or terminal input when
    // `keys_too`, or the timeout (-1: none) passes; returns the events.
    std::vector<TerminalEvent> Wait(int timeout_ms, bool keys_too);

    // Feeds what the terminal has sent to `decoder`, without waiting: all of
    // it in one read where the last wait saw input come. False when the
    // terminal has gone away.
    bool ReadInput(KeyDecoder& decoder);
    // Sleeps in a read of the terminal until input comes, which is fed to
    // `decoder`, or a signal does (TakeEvents has it): the wait for a key
    // when nothing else is waited for. False when the terminal has gone
    // away.
    bool ReadWaiting(KeyDecoder& decoder);
    // Input seen by the last wait may have gone elsewhere (the modes changed,
    // another program read it): the next read looks first.
    void ForgetInput() { tty_ready_ = false; }
    // Keys typed so far are dropped: those the terminal holds and those read
    // but not yet taken (the keyboard asks TakeDroppedKeys).
    void DropKeys();
    bool TakeDroppedKeys();

  private:
    int tty_fd_;
    // The last wait returned for terminal input that has not been read since.
    bool tty_ready_ = false;
    bool keys_dropped_ = false;
};

}  // namespace tome::platform
