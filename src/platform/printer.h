// The printer channel (LPT1): a byte stream to the first printer and its
// status. A print is one job: it begins with a successful PrinterReady and
// ends with EndJob.
#pragma once

#include <cstddef>
#include <string_view>

namespace tome::platform {

// How a print went, as far as the printer can tell.
enum class PrintOutcome {
    kPrinted,
    kRunning,           // its command has not ended yet
    kWriteFailed,       // bytes did not reach the printer
    kCommandNotFound,   // the shell found no such command (status 127)
    kCommandCannotRun,  // found, but it could not be run (status 126)
};

class Printer {
  public:
    virtual ~Printer() = default;

    // Whether the printer can take a print now; a destination that has to be
    // opened or started is opened or started here.
    virtual bool PrinterReady() = 0;
    // Takes bytes for the printer without waiting for it: what it does not
    // take at once is held back. False once a write of this print has
    // failed; what comes after is dropped.
    virtual bool Write(std::string_view bytes) = 0;
    // The bytes held back that the printer has not taken yet.
    virtual std::size_t Held() const = 0;
    // Waits at most this long for the printer to take held bytes, or, once
    // the print is closed, for its command to end.
    virtual void WaitForPrinter(int milliseconds) = 0;
    // No more bytes for this print. A cancelled print drops what is held
    // back. A command's input ends here.
    virtual void CloseJob(bool cancel) = 0;
    virtual PrintOutcome Outcome() = 0;
    // The end of the print; a command still running finishes by itself.
    virtual void EndJob() = 0;
};

}  // namespace tome::platform
