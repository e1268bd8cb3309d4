/*
 * Builds coded test lines. Coded turns "{n}" notation into raw bytes, and UnicodeLine puts a 0xFF
 * byte before each run of bytes at or above 0x80.
 */
#include "support/coded_bytes.h"

#include <cstdlib>

namespace tome::testing {

// "a{9}b" gives a, byte 9, b. A "{" with no "}" after it is copied as it stands.
std::string Coded(std::string_view notation) {
    std::string bytes;
    for (std::size_t i = 0; i < notation.size(); ++i) {
        const std::size_t close = notation.find('}', i);
        if (notation[i] == '{' && close != std::string_view::npos) {
            const std::string value(notation.substr(i + 1, close - i - 1));
            bytes += static_cast<char>(std::atoi(value.c_str()));
            i = close;
        } else {
            bytes += notation[i];
        }
    }
    return bytes;
}

std::string UnicodeLine(std::string_view utf8) {
    std::string line;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const bool high = static_cast<unsigned char>(utf8[i]) >= 0x80;
        if (high && (i == 0 || static_cast<unsigned char>(utf8[i - 1]) < 0x80)) line += '\xFF';
        line += utf8[i];
    }
    return line;
}

}  // namespace tome::testing
