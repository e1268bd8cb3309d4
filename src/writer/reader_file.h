// The reader executable as a file: finding the embedded manuscript block in
// it, and writing files so that a failure never leaves one half-written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tome::writer {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

// The offset in `exe` of the embedded image's first byte. The marker in front
// of the block must occur exactly once, with the whole block behind it.
bool FindImage(const std::vector<std::uint8_t>& exe, std::size_t& at, std::string& error);

// Writes `bytes` to a new file beside `path` and renames it into place only
// once it is complete; on failure the new file is removed and `path` is left
// as it was. An executable gets the execute bits wherever it may be read.
bool WriteFileSafely(const std::string& path, const std::vector<std::uint8_t>& bytes,
                     bool executable, std::string& error);

}  // namespace tome::writer
