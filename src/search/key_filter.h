// The quick test of the scan: before a line is decoded, its coded bytes tell
// whether it can hold the search text at all. A line holds the text only if
// it shows every character of it, and a character is shown only by its own
// byte (either case), by a phrase code whose phrase holds it, or, for a
// blank, by a tab. Most lines lack one of them and are passed over
// undecoded.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tome::search {

class KeyFilter {
  public:
    // `key`: the upper-cased text that is matched, byte for byte (not in a
    // Unicode image, whose search folds characters); `phraseCoding`: the
    // image's phrase coding.
    KeyFilter(std::string_view key, bool phraseCoding);

    // False when the coded line at `line` (its first byte) cannot hold the
    // key; true when it may, and for every block line.
    bool MayHold(const std::uint8_t* line) const;

  private:
    // One bit for each of the first different characters of the key.
    using Characters = std::uint16_t;

    // The key's characters each byte shows: in a line read byte for byte (a
    // raw line, or an image without phrase coding), and in a phrase-coded
    // line.
    std::array<Characters, 256> plain_{}, coded_{};
    Characters all_ = 0;  // none for an empty key, which rules nothing out
    bool phrase_coding_;
};

}  // namespace tome::search
