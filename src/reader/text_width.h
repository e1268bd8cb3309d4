// The reading cap: how many columns flowing text may take, from
// TOME_TEXT_WIDTH and the command line's --text-width, the option over the
// variable.
#pragma once

#include <string>
#include <vector>

namespace tome::reader {

// Takes --text-width N (also --text-width=N) out of `arguments`; `variable`
// is TOME_TEXT_WIDTH's value, or null. `width` keeps what it holds when
// neither is given. A problem when a value is no number of columns.
std::string TakeTextWidth(std::vector<std::string>& arguments, const char* variable, int& width);

}  // namespace tome::reader
