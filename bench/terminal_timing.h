// Timing the reader in a pseudo-terminal for the figures: from a key to
// what it brings about, and a wait that ends the run with the screen when it
// fails.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "harness/terminal_session.h"

namespace tome::bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Time from a key to what it brings about, as the condition sees it.
inline double TimeKey(e2e::TerminalSession& session, const std::string& key,
                      const std::function<bool()>& shown) {
    const Clock::time_point start = Clock::now();
    session.Send(key);
    if (!session.WaitFor(shown, 10000)) {
        std::fprintf(stderr, "no result:\n%s\n", session.ScreenText().c_str());
        std::exit(1);
    }
    return Milliseconds(start, Clock::now());
}

inline bool Must(bool ok, e2e::TerminalSession& session, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "waiting for %s:\n%s\n", what, session.ScreenText().c_str());
        std::exit(1);
    }
    return ok;
}

}  // namespace tome::bench
