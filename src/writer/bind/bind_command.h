// The tome-bind command line: binding a source or a ready image into a copy of
// the reader, extracting and dumping the image of a bound reader.
#pragma once

namespace tome::writer {

// Runs tome-bind with its command line; messages go to standard error, a
// dump without -o to standard output. Returns the exit code: 0 on success, 1
// when the work failed, 2 for a wrong command line.
int RunBindCommand(int argc, char** argv);

}  // namespace tome::writer
