#include "support/coded_bytes.h"

#include <cstdlib>

namespace tome::testing {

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

}  // namespace tome::testing
