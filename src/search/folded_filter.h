// The quick test of the scan in a Unicode manual: before a line is decoded
// and folded, its coded bytes tell whether its folded text can hold the
// folded search text at all. The folded text holds a character only where
// the line shows a character that folds to it (or to a sequence with it
// in): an ASCII one as its own byte in either case, inside a phrase or, for
// a blank, as a tab; any other as its UTF-8 bytes. A character above ASCII
// is known by its last two bytes, which stand side by side in the line's
// text. Most lines lack one of the text's characters and are passed over
// undecoded.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tome::search {

class FoldedKeyFilter {
  public:
    // `key`: the search text as typed; `phraseCoding`: the image's phrase
    // coding.
    FoldedKeyFilter(std::string_view key, bool phraseCoding);

    // False when the coded text line at `line` (its first byte) cannot hold
    // the key; true when it may, and for every block line.
    bool MayHold(const std::uint8_t* line) const;

  private:
    // One bit for each of the first different characters of the folded key.
    using Characters = std::uint32_t;
    // Two bytes above ASCII side by side, by the six low bits of each.
    static constexpr int kPairs = 64 * 64;
    static int PairOf(std::uint8_t first, std::uint8_t second) {
        return (first & 0x3F) << 6 | (second & 0x3F);
    }

    void AddCharacter(char32_t ch, Characters bit);
    void AddSource(char32_t source, Characters bit);

    // The key's characters each byte of the text shows: in a line read
    // byte for byte (a raw line, or an image without phrase coding), and in
    // a phrase-coded line, outside the runs of UTF-8.
    std::array<Characters, 256> plain_{}, coded_{};
    // The key's characters whose UTF-8 ends in each pair.
    std::array<Characters, kPairs> pairs_{};
    Characters all_ = 0;  // none for a key that rules nothing out
    bool phrase_coding_;
};

}  // namespace tome::search
