// The characters a manuscript takes in another form: folded to a plain form
// near them, or shown as the replacement mark. Code page 437 says what each
// becomes; this record counts them and keeps the first places for the
// author.
#pragma once

#include <string>
#include <vector>

#include "text/cp437.h"
#include "writer/manuscript.h"

namespace tome::writer {

// "U+2010", or "NUL" for the zero character: a character by its number, for
// messages.
std::string CodePointName(char32_t ch);

class CharacterPlacements {
  public:
    // The places of each kind that are told as warnings; the rest are counted.
    static constexpr int kShown = 3;

    // The code page 437 bytes for `ch`, found at `place`; a fold or a
    // replacement is counted and, among the first, kept as a warning.
    std::string Place(char32_t ch, const tome::writer::Place& place);
    // The same for a character already placed in code page 437.
    std::string Place(char32_t ch, text::Cp437Place placed, const tome::writer::Place& place);
    // A character that cannot stand where it is, shown as the replacement
    // mark; `why` says what it is.
    std::string Replace(const std::string& why, const tome::writer::Place& place);

    void Add(const CharacterPlacements& other);

    int folded() const { return folded_; }
    int replaced() const { return replaced_; }
    const std::vector<Diagnostic>& warnings() const { return warnings_; }
    std::vector<Diagnostic>& warnings() { return warnings_; }

  private:
    int folded_ = 0, replaced_ = 0;
    int shown_folded_ = 0, shown_replaced_ = 0;
    std::vector<Diagnostic> warnings_;
};

}  // namespace tome::writer
