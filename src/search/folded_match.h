// Matching that ignores case in any script: the key and each line are
// compared case-folded, and a hit covers whole characters only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tome::search {

// Appends UTF-8 text case-folded as a search compares it: Unicode's full
// case folding (so "ß" and "ẞ" read as "ss" and every sigma as "σ"), except
// that the capital "İ" reads as a plain "i", so that "istanbul" finds
// "İstanbul". The dotless "ı" stays itself. Malformed bytes are kept.
void AppendSearchFold(std::string_view text, std::string& out);

// A hit in a line: its first character (1-based, counting grapheme
// clusters) and the characters it covers; position 0 when there is none.
struct FoldedHit {
    int position = 0;
    int length = 0;
};

class FoldedMatcher {
  public:
    void SetKey(std::string_view key);
    // The first place in UTF-8 line text where the key stands, beginning
    // and ending on a character's edge; an empty key is never found.
    FoldedHit Find(std::string_view line);
    // Every place in the line where the key stands, none overlapping the
    // one before it, in the line's order.
    void FindAll(std::string_view line, std::vector<FoldedHit>& hits);

  private:
    // The next hit in the folded line from folded byte `from` on, which is
    // then moved past it.
    FoldedHit Next(std::string_view line, std::size_t& from);
    FoldedHit WholeCharacters(std::string_view line, std::size_t start, std::size_t end);

    std::string key_;
    // Reused from line to line.
    std::string folded_, cluster_;
};

}  // namespace tome::search
