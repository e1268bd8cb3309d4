// The phrase table: 128 entries of 2 to 6 characters; code 127 + k stands for
// entry k in phrase-coded text lines. The reader and the writer share it.
#pragma once

#include <array>
#include <string_view>

namespace tome::viewer {

constexpr int kPhraseCount = 128;

// Entry k (0..127).
std::string_view Phrase(int k);

}  // namespace tome::viewer
