/*
 * Decides from a line's coded bytes alone whether it can hold the key. The constructor gives each
 * byte value the set of key characters it shows, and MayHold ORs those sets over the line and asks
 * for the full set. Both tables are filled once and only read afterwards.
 */
#include "search/key_filter.h"

#include <string>

#include "text/cp437.h"
#include "viewer/image.h"
#include "viewer/line_decode.h"
#include "viewer/phrase_table.h"

namespace tome::search {

KeyFilter::KeyFilter(std::string_view key, bool phraseCoding) : phrase_coding_(phraseCoding) {
    std::string chosen;
    // Duplicates are dropped and at most sixteen characters are kept, one per bit: "ABBA" gives A
    // bit 1, B bit 2, all_ 3. Characters past the sixteenth go untested, which only lets more
    // lines through.
    for (const char ch : key)
        if (chosen.find(ch) == std::string::npos && chosen.size() < sizeof(Characters) * 8)
            chosen += ch;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const auto bit = static_cast<Characters>(1u << k);
        all_ |= bit;
        for (int b = 0; b < 256; ++b)
            if (text::UpperCaseKey(static_cast<std::uint8_t>(b)) ==
                static_cast<std::uint8_t>(chosen[k]))
                plain_[b] |= bit;
        if (chosen[k] == ' ') plain_[viewer::kTab] |= bit;
    }
    coded_ = plain_;
    for (int code = viewer::kFirstPhraseCode; code <= viewer::kLastPhraseCode; ++code) {
        coded_[code] = 0;
        for (const char ch : viewer::Phrase(code - viewer::kFirstPhraseCode))
            coded_[code] |= plain_[static_cast<std::uint8_t>(ch)];
    }
}

bool KeyFilter::MayHold(const std::uint8_t* line) const {
    if (all_ == 0) return true;
    const bool raw = viewer::LineWalk::IsRawLine(line, phrase_coding_);
    const std::uint8_t* p = raw ? line + 1 : line;
    if (viewer::LineWalk::IsBlockMark(*p)) return true;
    const std::array<Characters, 256>& shows = phrase_coding_ && !raw ? coded_ : plain_;
    Characters seen = 0;
    for (; *p != viewer::kLineEnd; ++p) seen |= shows[*p];
    return seen == all_;
}

}  // namespace tome::search
