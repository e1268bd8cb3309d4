// The reader executable as a file: finding the embedded manuscript block in
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tome::writer {

// The offset in `exe` of the embedded image's first byte. The marker in front
// of the block must occur exactly once, with the whole block behind it.
bool FindImage(const std::vector<std::uint8_t>& exe, std::size_t& at, std::string& error);

// The places just behind each whole marker in `bytes`.
std::vector<std::size_t> MarkerEnds(std::span<const std::uint8_t> bytes);

}  // namespace tome::writer
