// What every fuzz target shares: a finding ends the run with a message, and
// the lines of an image that the reader would accept are all decoded.
#pragma once

#include <cstdint>

namespace tome::fuzz {

// Reports a broken invariant and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what);

// Decodes every line of a sound image as the reader does (plain and with the
// highlight codes, its width), checking that no line is wider than the
// format allows.
void DecodeEveryLine(std::uint8_t* image);

}  // namespace tome::fuzz
