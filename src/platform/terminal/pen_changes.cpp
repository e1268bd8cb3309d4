/*
 * Builds the bytes that change the terminal's pen from one look's attributes and colours to
 * another's. Between keeps a small hashed table of changes, keyed by the from and to looks, and
 * rebuilds a slot with Make when it holds another pair. Make starts with sgr0 when a mode must go
 * off or a colour must go back to default, then adds the missing modes and colours. MergeSgr then
 * joins neighbouring rendition sequences into one.
 */
#include "platform/terminal/pen_changes.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tome::platform {

namespace {

// A colour capability filled in for `colour`: as the description carries it
// filled, else as Param fills it.
std::string ColourBytes(const char* capability, const char* const* filled, int colour) {
    // Only colours 0 to 15 with a prefilled table take the prefilled form; anything else is filled
    // by FilledCapability.
    if (filled && colour >= 0 && colour < 16) return ExpandCapability(filled[colour]);
    return FilledCapability(capability, colour);
}

// The end of a select-graphic-rendition sequence (CSI, digits and
// semicolons, m) that starts at `at`, or npos.
std::size_t SgrEnd(const std::string& text, std::size_t at) {
    if (text.compare(at, 2, "\x1b[") != 0) return std::string::npos;
    std::size_t i = at + 2;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';')) ++i;
    // Only digits and semicolons may stand between CSI and m, so "\x1b[1m" at 0 ends at 4; any
    // other sequence is copied byte by byte and never merged.
    return i < text.size() && text[i] == 'm' ? i + 1 : std::string::npos;
}

// Joins neighbouring rendition sequences into one: a terminal reads
// "CSI 37 m CSI 44 m" and "CSI 37;44 m" alike (an empty list is 0).
std::string MergeSgr(const std::string& text) {
    std::string merged;
    std::vector<std::string> group;
    auto close_group = [&] {
        if (group.empty()) return;
        merged += "\x1b[";
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (i > 0) merged += ';';
            // An empty list alone stays empty; joined with others it is written as 0, so "CSI m
            // CSI 1 m" becomes "CSI 0;1 m".
            merged += group.size() > 1 && group[i].empty() ? "0" : group[i];
        }
        merged += 'm';
        group.clear();
    };
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = SgrEnd(text, at);
        if (end != std::string::npos) {
            // Keeps only the parameters: for "\x1b[37m" at 0, end is 5 and the substring from 2 of
            // length 2 is "37".
            group.push_back(text.substr(at + 2, end - at - 3));
            at = end;
            continue;
        }
        close_group();
        merged += text[at++];
    }
    close_group();
    return merged;
}

}  // namespace

const PenChanges::Change& PenChanges::Between(bool from_known, const Look& from,
                                              const Look& to) const {
    // Colours are shifted by one so the default -1 weighs 0; the glyph and link are not hashed,
    // and different pairs can share a slot, which the check below tells apart.
    const std::size_t slot =
        (static_cast<std::size_t>(from.fore + 1) * 3 + static_cast<std::size_t>(from.back + 1) * 5 +
         static_cast<std::size_t>(to.fore + 1) * 7 + static_cast<std::size_t>(to.back + 1) * 11 +
         from.attrs + to.attrs * 13u) %
        kKept;
    Kept& kept = kept_[slot];
    // A slot holding another pair is overwritten, so a returned reference holds only until a later
    // call lands on the same slot.
    if (!kept.kept || kept.from_known != from_known || !(kept.from == from) || !(kept.to == to)) {
        kept.kept = true;
        kept.from_known = from_known;
        kept.from = from;
        kept.to = to;
        kept.change = Make(from_known, from, to);
    }
    return kept.change;
}

PenChanges::Change PenChanges::Make(bool from_known, const Look& from, const Look& to) const {
    Change change;
    Look now = from;
    // Only sgr0 turns a mode off or brings back a default colour here, so those steps, or a start
    // from an unknown pen, begin with it.
    change.reset = !from_known || (now.attrs & ~to.attrs) ||
                   (to.fore == kDefaultColour && now.fore != kDefaultColour) ||
                   (to.back == kDefaultColour && now.back != kDefaultColour);
    std::string bytes;
    if (change.reset) {
        AppendCapability(bytes, caps_.sgr0);
        // After sgr0 no mode is on and both colours are default, so everything the target needs is
        // sent again.
        now = Look{};
    }
    const std::pair<std::uint8_t, const char*> modes[] = {{kLookBold, caps_.bold},
                                                          {kLookBlink, caps_.blink},
                                                          {kLookUnderline, caps_.smul},
                                                          {kLookReverse, caps_.rev}};
    for (const auto& [attr, capability] : modes)
        if ((to.attrs & attr) && !(now.attrs & attr)) AppendCapability(bytes, capability);
    if (to.fore != now.fore) bytes += ColourBytes(caps_.setaf, caps_.setaf_filled, to.fore);
    if (to.back != now.back) bytes += ColourBytes(caps_.setab, caps_.setab_filled, to.back);
    change.bytes = MergeSgr(bytes);
    return change;
}

}  // namespace tome::platform
