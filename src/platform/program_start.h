// Starting a child program with a command tail, as DOS function 4Bh does.
//
// The host lends its screen and keyboard to the child for its run and takes
// them back for keys afterwards, with what the child printed still on view;
// the reader's own screen comes back with ResumeScreen. (On POSIX, see
// platform/posix/program_start.h.)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"  // the DOS error codes

namespace tome::platform {

class ProgramStart {
  public:
    virtual ~ProgramStart() = default;
    // Runs `path` to its end; 0 when it ran, else the DOS error code.
    virtual int Start(const std::string& path, const std::string& tail) = 0;
    // The reader's screen is taken again after a run.
    virtual void ResumeScreen() = 0;
};

// The arguments a DOS C run-time makes of a command tail: blanks separate,
// double quotes group, a backslash before a quote makes it an ordinary one.
std::vector<std::string> SplitCommandTail(std::string_view tail);

// The DOS code for an errno of a failed start.
int DosCodeForErrno(int error);

}  // namespace tome::platform
