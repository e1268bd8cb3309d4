// A program held in memory, run once from a private temporary file: the
// author's preview of a manual before it gets a name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tome::writer {

// Writes `program` to a new temporary file that only the user may read and
// run, runs it in this terminal, waits for it and removes the file, also when
// Ctrl+C or a termination signal comes. Returns false with `error` set when
// the program could not be written or started.
bool RunPrivateCopy(const std::vector<std::uint8_t>& program, std::string& error);

}  // namespace tome::writer
