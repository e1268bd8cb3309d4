// The printer channel (LPT1): a byte stream to the first printer and its
// status. A print is one job: it begins with a successful PrinterReady and
// ends with EndJob.
#pragma once

#include <string_view>

namespace tome::platform {

class Printer {
  public:
    virtual ~Printer() = default;

    // Whether the printer can take a print now; a destination that has to be
    // opened or started is opened or started here.
    virtual bool PrinterReady() = 0;
    // False when the bytes did not reach the printer; the failure is then
    // cleared, and the next write tries again.
    virtual bool Write(std::string_view bytes) = 0;
    // Hands over what is held back, as before a pause for the user.
    virtual void Flush() = 0;
    // The end of the print: held bytes are sent and a started job is closed.
    virtual void EndJob() = 0;
};

}  // namespace tome::platform
