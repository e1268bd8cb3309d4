#include "platform/windows/console_cells.h"

#include <string_view>

#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace tome::platform {

namespace {

constexpr char32_t kLastOfFirstPlane = 0xFFFF;
constexpr char16_t kZeroWidthSpace = 0x200B;

char16_t StandIn(const Display& display, int col, int row) {
    return static_cast<char16_t>(text::Cp437ToUnicode(display.CharAt(col, row)));
}

// A cluster's character when one unit holds it: the cluster's only
// character, or the letter its marks sit on, composed with the marks that
// compose with it in turn ("e" and a combining acute as "é"); 0 when none
// does.
char16_t OneUnit(const Display& display, const Glyph& glyph) {
    // A character beyond U+FFFF would need a surrogate pair, so it gets no single unit.
    if (!glyph.Joined()) return glyph.ch > kLastOfFirstPlane ? 0 : static_cast<char16_t>(glyph.ch);
    std::string_view rest = display.JoinedCluster(glyph);
    const text::Utf8Char base = text::DecodeUtf8CharLeniently(rest);
    if (base.ch > kLastOfFirstPlane) return 0;
    if (glyph.kind == GlyphKind::kWide && base.length != rest.size()) return 0;
    char32_t ch = base.ch;
    // Marks fold in one at a time until one does not compose, or composes beyond the first plane;
    // the marks after that are dropped.
    for (rest.remove_prefix(base.length); !rest.empty();) {
        const text::Utf8Char mark = text::DecodeUtf8CharLeniently(rest);
        const char32_t composed = text::ComposeCharacters(ch, mark.ch);
        if (composed == 0 || composed > kLastOfFirstPlane) break;
        ch = composed;
        rest.remove_prefix(mark.length);
    }
    return static_cast<char16_t>(ch);
}

}  // namespace

void RowConsoleChars(const Display& display, int row, TwoCells two_cells, ConsoleChar* chars) {
    for (int col = 1; col <= kScreenColumns; ++col) {
        ConsoleChar& cell = chars[col - 1];
        cell = {StandIn(display, col, row), ConsoleChar::kWhole};
        const Glyph* glyph = display.GlyphAt(col, row);
        if (glyph == nullptr || glyph->kind == GlyphKind::kTail) continue;
        const char16_t unit = OneUnit(display, *glyph);
        if (unit == 0) continue;
        if (glyph->kind == GlyphKind::kNarrow) {
            cell.ch = unit;
            continue;
        }
        if (two_cells == TwoCells::kStandIns) continue;
        if (two_cells == TwoCells::kLeadingTrailing) {
            cell = {unit, ConsoleChar::kLeading};
            chars[col] = {unit, ConsoleChar::kTrailing};
        } else {
            cell.ch = unit;
            chars[col] = {kZeroWidthSpace, ConsoleChar::kWhole};
        }
        // Skips the second cell, which the step above has just filled.
        ++col;
    }
}

}  // namespace tome::platform
