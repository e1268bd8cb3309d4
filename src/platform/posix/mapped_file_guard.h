// A manuscript mapped from the program's own file reads the file as it is
// now: when the file shrinks or goes away under the mapping (on a network
// file system, or under an emulator that does not keep a running program's
// file from being written), a read past its new end faults with SIGBUS.
// The guard turns that fault into a message and exit code 1. The crash
// handling of the terminal, installed later, runs first and puts the
// terminal back; it then hands the fault on to the guard.
#pragma once

#include <cstddef>

namespace tome::platform {

// Guards the `size` bytes at `base`, the one mapping of the program's file;
// a second call moves the guard. A fault anywhere else takes its course.
void GuardMappedFile(const void* base, std::size_t size);
// The mapping is gone: nothing is guarded.
void UnguardMappedFile(const void* base);

}  // namespace tome::platform
