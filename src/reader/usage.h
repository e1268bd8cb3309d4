// What the reader says to --help, -h and --version: written on the standard
// output before the screen is taken.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome::reader {

// The usage or the version when the one argument asks for it; nothing for
// any other command line, which the text view then reads.
std::optional<std::string> InformationFor(std::string_view program,
                                          const std::vector<std::string>& arguments);

}  // namespace tome::reader
