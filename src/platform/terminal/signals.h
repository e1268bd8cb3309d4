// Signals while the terminal host runs.
//
// Handlers do nothing but note the signal and the order it came in (and
// cut short a read of the terminal the host sleeps in, or wake its poll
// through a pipe); the host takes them when it waits or polls, and acts
// there (resize, stop, ending the program through the exit chain). Crash
// signals cannot wait for that: their handler puts the terminal back with
// writes prepared in advance and the saved tty modes, removes a swap file
// armed for removal, then lets the signal take its course.
#pragma once

#include <string>
#include <vector>

struct termios;

namespace tome::platform::terminal_signals {

// Installs the handlers (once per process). Terminating signals that the
// parent set to be ignored stay ignored.
void Install();

// Readable when a signal has come since it was made: made by the first
// call, so a poll looks at Pending after taking it, not before. -1 when no
// pipe can be made.
int WakeFd();

// The signals that came since the last call, in the order they last came:
// a signal that came more than once is there once.
std::vector<int> TakeSignals();

// Whether a signal came since TakeSignals last took them.
bool Pending();

// Between BeginRead and EndRead the host may sleep in a read of the
// terminal `fd`: a signal that comes meanwhile turns the descriptor
// non-blocking, so that the read (or the one about to start) returns at
// once. EndRead makes it blocking again. The descriptor must be the host's
// own open of the terminal, shared with no other program.
void BeginRead(int fd);
void EndRead();

// Ctrl+Z is caught only while the host has the screen; otherwise it stops
// the program at once, as usual.
void CatchStop(bool on);

// SIGCHLD wakes the host only while it waits for a child program of its
// own, so that an ending signal is not held up by the wait.
void CatchChild(bool on);

// SIGTERM, SIGHUP, SIGINT or SIGQUIT: the signals that end the program.
bool IsTerminating(int sig);

// What a crash writes to `fd` and the tty modes it restores there. Until
// Disarm, a crash (or a second terminating signal while the first waits)
// puts the terminal back this way.
void Arm(int fd, const std::string& restore_sequence, const termios& modes);
void Disarm();

// Puts the terminal back as a crash does; async-signal-safe, and a no-op
// when not armed.
void RestoreAfterCrash();

}  // namespace tome::platform::terminal_signals
