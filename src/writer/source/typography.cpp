/*
 * Turns characters into code page 437 bytes for the writer and keeps a tally of those that had no
 * exact form. Place passes exact bytes straight through. Otherwise it builds a message naming the
 * character, sends replacements on to Replace and counts folds itself. Only the first kShown of
 * each kind become warnings; the rest are only counted. Add merges another record's counts and
 * warnings into this one.
 */
#include "writer/source/typography.h"

#include <sstream>

#include "text/utf8.h"

namespace tome::writer {

// The width is a minimum, so 0x2010 prints as U+2010 and 0x41 as U+0041, while 0x1F600 keeps all
// five digits as U+1F600.
std::string CodePointName(char32_t ch) {
    if (ch == 0) return "NUL";
    std::ostringstream out;
    out << "U+" << std::uppercase << std::hex;
    out.width(4);
    out.fill('0');
    out << static_cast<unsigned>(ch);
    return out.str();
}

namespace {

// Each byte is turned back into its Unicode form, so a warning shows the author the glyph the
// reader will see, not the raw byte.
std::string Shown(const std::string& codes) {
    std::string utf8;
    for (char code : codes)
        text::AppendUtf8(utf8, text::Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    return utf8;
}

}  // namespace

std::string CharacterPlacements::Place(char32_t ch, const tome::writer::Place& place) {
    return Place(ch, text::PlaceInCp437(ch), place);
}

std::string CharacterPlacements::Place(char32_t ch, text::Cp437Place placed,
                                       const tome::writer::Place& place) {
    // An exact fit is neither counted nor told.
    if (placed.fit == text::Cp437Place::kExact) return std::move(placed.codes);
    std::string what = "'";
    text::AppendUtf8(what, ch);
    what += "' (" + CodePointName(ch) + ") has no code page 437 form";
    if (placed.fit == text::Cp437Place::kReplaced) return Replace(what, place);
    // Every fold is counted, but only the first three are kept as warnings; from the fourth on,
    // only folded_ grows. Empty codes mean the character is dropped.
    ++folded_;
    if (shown_folded_ < kShown) {
        ++shown_folded_;
        warnings_.push_back(
            {place, what + (placed.codes.empty() ? "; left out"
                                                 : "; written as '" + Shown(placed.codes) + "'")});
    }
    return std::move(placed.codes);
}

std::string CharacterPlacements::Replace(const std::string& why, const tome::writer::Place& place) {
    const std::string mark(1, static_cast<char>(text::kReplacementCode));
    ++replaced_;
    if (shown_replaced_ < kShown) {
        ++shown_replaced_;
        warnings_.push_back({place, why + "; shown as " + Shown(mark)});
    }
    return mark;
}

void CharacterPlacements::Add(const CharacterPlacements& other) {
    folded_ += other.folded_;
    replaced_ += other.replaced_;
    // The shown counters are summed as well, so two merged records with three shown each stop this
    // one from telling any further places.
    shown_folded_ += other.shown_folded_;
    shown_replaced_ += other.shown_replaced_;
    warnings_.insert(warnings_.end(), other.warnings_.begin(), other.warnings_.end());
}

}  // namespace tome::writer
