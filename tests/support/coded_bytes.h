// Coded manuscript bytes written readably in tests: "{n}" stands for the byte
// with decimal value n, every other character for itself. "a{6}b{5}" is a,
// highlight on, b, highlight off; "{0}{0}3" is an escaped 13.
#pragma once

#include <string>
#include <string_view>

namespace tome::testing {

std::string Coded(std::string_view notation);

// A text line of a Unicode image from UTF-8: every stretch of bytes above
// ASCII opened by the byte 0xFF.
std::string UnicodeLine(std::string_view utf8);

}  // namespace tome::testing
