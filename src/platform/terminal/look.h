// How a cell of the PC text screen shows on the terminal: its glyph, its
// terminal colours and its attributes.
#pragma once

#include <cstdint>

namespace tome::platform {

// How the attribute byte's colours reach the terminal.
enum class ColourDepth {
    kMonochrome,  // video mode 7: normal, bright, underline, reverse, invisible
    kEight,       // bright foregrounds through bold, bright backgrounds dimmed
    kSixteen,     // every PC colour exactly
};

// Attributes of a look besides its colours.
enum : std::uint8_t {
    kLookBold = 1,
    kLookBlink = 2,
    kLookUnderline = 4,
    kLookReverse = 8,
    kLookLineDrawing = 16,  // the glyph is a character of the line-drawing set
};

// A terminal colour: one of the 16 the PC colours map to, or the terminal's
// own foreground or background.
using TerminalColour = std::int8_t;
constexpr TerminalColour kDefaultColour = -1;

// Eight bytes: a screen's worth of looks stays small, and looks compare in a
// word or two.
struct Look {
    char32_t ch = U' ';
    std::uint8_t attrs = 0;
    TerminalColour fore = kDefaultColour, back = kDefaultColour;

    bool operator==(const Look&) const = default;
};

// What decides a cell's look besides the cell.
struct LookRules {
    ColourDepth depth = ColourDepth::kSixteen;
    bool utf8 = true;
    bool bright_backgrounds = false;
    // Indexed by a character of the VT100 line-drawing set ('q', a horizontal
    // line, ...): the terminal's character for it in its line-drawing set,
    // or 0 where it has none. Null: no line-drawing set.
    const char* line_drawing = nullptr;
};

Look LookOf(std::uint8_t code, std::uint8_t attr, const LookRules& rules);

// The glyph of each code under a set of rules, and the attribute it adds
// (the line-drawing set).
struct Glyphs {
    char32_t ch[256];
    std::uint8_t attrs[256];
};
Glyphs GlyphsOf(const LookRules& rules);

// LookOf for the cells of a screen, one after another: the attribute's part
// is worked out once for each run of cells in one attribute, the glyph
// taken from the rules' glyphs.
class CellLooks {
  public:
    CellLooks(const LookRules& rules, const Glyphs& glyphs) : rules_(rules), glyphs_(glyphs) {}
    Look Of(std::uint8_t code, std::uint8_t attr) {
        if (attr != attr_) Learn(attr);
        Look look = colours_;
        const std::uint8_t shown = hidden_ ? ' ' : code;
        look.ch = glyphs_.ch[shown];
        look.attrs |= glyphs_.attrs[shown];
        return look;
    }

  private:
    void Learn(std::uint8_t attr);

    const LookRules& rules_;
    const Glyphs& glyphs_;
    int attr_ = -1;
    Look colours_;         // the attribute's look, its glyph aside
    bool hidden_ = false;  // the attribute shows no glyph
};

// A blank that shows nothing but its background: no underline, no reverse.
inline bool IsBareBlank(const Look& look) {
    return look.ch == U' ' && !(look.attrs & (kLookUnderline | kLookReverse));
}

// The two looks show the same: bare blanks on the same background do,
// whatever their foreground, bold or blink.
inline bool LookAlike(const Look& a, const Look& b) {
    if (IsBareBlank(a) && IsBareBlank(b)) return a.back == b.back;
    return a == b;
}

}  // namespace tome::platform
