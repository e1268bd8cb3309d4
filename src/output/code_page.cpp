/*
 * Turns UTF-8 text into code page 437 bytes, one output character for each grapheme cluster, and
 * counts how many clusters were folded or replaced. PlacementsNote then turns those counts into a
 * short summary.
 */
#include "output/code_page.h"

#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace tome::output {

void AppendInCodePage(std::string_view utf8, std::string& out, Placements& placed) {
    for (std::size_t at = 0; at < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        // A byte below 128 is a cluster of its own unless a mark follows.
        if (byte < 0x80 &&
            (at + 1 == utf8.size() || static_cast<unsigned char>(utf8[at + 1]) < 0x80)) {
            out += static_cast<char>(byte);
            ++at;
            continue;
        }
        // Any other byte starts a full grapheme cluster, so an ASCII letter followed by a
        // combining mark is placed as one character.
        const std::size_t end = text::NextGraphemeBoundary(utf8, at);
        const std::string_view cluster = utf8.substr(at, end - at);
        at = end;
        const text::Utf8Char first = text::DecodeUtf8Char(cluster);
        // `at` has already moved past the whole cluster, so a malformed cluster gives exactly one
        // replacement byte.
        if (first.status != text::Utf8Char::kGood) {
            out += static_cast<char>(text::kReplacementCode);
            ++placed.replaced;
            continue;
        }
        const text::Cp437Place place = text::PlaceInCp437(first.ch);
        out += place.codes;
        // If the cluster is longer than its first character, its marks were dropped, which counts
        // as a fold unless the character was already replaced.
        if (place.fit == text::Cp437Place::kReplaced)
            ++placed.replaced;
        else if (place.fit == text::Cp437Place::kFolded || first.length < cluster.size())
            ++placed.folded;
    }
}

std::string PlacementsNote(const Placements& placed) {
    auto characters = [](int n, std::string_view what) {
        return std::to_string(n) + (n == 1 ? " character " : " characters ") + std::string(what);
    };
    // For example, folded 0 and replaced 1 give "1 character replaced", and folded 12 and replaced
    // 3 give "12 characters folded, 3 replaced".
    if (placed.folded == 0)
        return placed.replaced == 0 ? std::string() : characters(placed.replaced, "replaced");
    std::string note = characters(placed.folded, "folded");
    if (placed.replaced > 0) note += ", " + std::to_string(placed.replaced) + " replaced";
    return note;
}

}  // namespace tome::output
