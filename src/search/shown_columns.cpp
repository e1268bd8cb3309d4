#include "search/shown_columns.h"

#include "platform/services.h"
#include "viewer/phrase_table.h"

namespace tome::search {

namespace {

constexpr int kLastColumn = platform::kScreenColumns;

bool IsBlockLine(std::uint8_t first_byte) {
    return first_byte == viewer::kBlockWithAttrs || first_byte == viewer::kBlockPlain;
}

// A block line shows one column per character from column 1 on, without a
// margin or a prefix.
void MapBlockLine(std::string_view text, int hOffset, ShownColumns& shown) {
    for (int q = 1; q <= static_cast<int>(text.size()); ++q) {
        const int c = q - hOffset;
        // Column 1 holds the left edge mark while the view is scrolled.
        if (c >= 1 && c <= kLastColumn && !(hOffset > 0 && c == 1))
            shown.column[q] = static_cast<std::uint8_t>(c);
    }
}

// True when the coded bytes open with the prefix: a code in front of it or
// inside it keeps the page from hiding it.
bool OpensWith(const std::uint8_t* bytes, std::string_view prefix) {
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (bytes[i] != static_cast<std::uint8_t>(prefix[i])) return false;
    return true;
}

}  // namespace

int LinkMarkerLength(std::string_view text) {
    if (!text.starts_with(viewer::kLinkMarkerStart)) return 0;
    // The marker ends at the first "]" after "[X", as the page hides it.
    int i = static_cast<int>(viewer::kLinkMarkerStart.size());
    const int length = static_cast<int>(text.size());
    while (i < length && text[i] != viewer::kLinkMarkerEnd) ++i;
    return i + 1;
}

int HiddenPrefixLength(std::string_view text) {
    if (text.starts_with(viewer::kScreenOnlyPrefix))
        return static_cast<int>(viewer::kScreenOnlyPrefix.size());
    return LinkMarkerLength(text);
}

// Walks the coded line as the page draws it, character by character of the
// plain text: tabs give eight blanks, phrases their letters, highlight codes
// nothing; the hidden prefix and tildes take no column.
void MapShownColumns(const viewer::ManuscriptImage& image, int line, std::string_view text,
                     int hOffset, ShownColumns& shown) {
    shown.column.fill(0);
    if (line < 1 || line > image.lineCount()) return;
    const std::uint8_t* s = image.stream() + image.lineOffsets(line);
    if (IsBlockLine(s[0])) {
        MapBlockLine(text, hOffset, shown);
        return;
    }

    const bool phrases = image.phraseCoding() != 0;
    const bool raw = phrases && s[0] == viewer::kRawMarker;
    // The page tells a prefix by the coded bytes, the text gives its length;
    // no phrase holds a "]", so the marker ends at the same character.
    const std::uint8_t* first = s + (raw ? 1 : 0);
    const bool prefixed =
        OpensWith(first, viewer::kScreenOnlyPrefix) || OpensWith(first, viewer::kLinkMarkerStart);
    const int hidden = prefixed ? HiddenPrefixLength(text) : 0;
    int q = 0;                   // characters of the text so far
    int w = image.leftMargin();  // columns taken so far, before scrolling
    bool cut = false;            // a character lies past the last column: the right edge mark
    for (std::size_t p = raw ? 1 : 0; s[p] != viewer::kLineEnd && !cut; ++p) {
        const std::uint8_t b = s[p];
        if (viewer::IsHighlightOn(b) || viewer::IsHighlightOff(b)) continue;
        const bool tab = b == viewer::kTab;
        const bool phrase =
            phrases && !raw && b >= viewer::kFirstPhraseCode && b <= viewer::kLastPhraseCode;
        std::string_view chars(reinterpret_cast<const char*>(s + p), 1);
        if (phrase) chars = viewer::Phrase(b - viewer::kFirstPhraseCode);
        const int count = tab ? viewer::kTabWidth : static_cast<int>(chars.size());
        // While the view is scrolled, what starts at or before column 1 is
        // passed over and blanked: a phrase there does not show its letters.
        const bool blanked = hOffset > 0 && w <= hOffset;
        for (int j = 0; j < count; ++j) {
            ++q;
            if (q <= hidden || b == viewer::kPageBreak) continue;
            const int c = ++w - hOffset;
            if (c > kLastColumn && !tab) cut = true;
            const bool shows =
                c >= 1 && c <= kLastColumn && !(hOffset > 0 && c == 1) && !(blanked && phrase);
            if (shows && q <= viewer::kMaxLineText) shown.column[q] = static_cast<std::uint8_t>(c);
        }
    }
    if (!cut) return;
    for (std::uint8_t& c : shown.column)
        if (c == kLastColumn) c = 0;
}

}  // namespace tome::search
