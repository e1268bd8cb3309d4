// How a cell of the PC text screen shows on the terminal: its glyph, its
// terminal colours and its attributes.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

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
    kLookWide = 32,         // the glyph takes this column and the next
    kLookTail = 64,         // the second column of a wide glyph: nothing is written
    kLookCluster = 128,     // the glyph is a code of ClusterCodes
};

// A terminal colour: one of the 16 the PC colours map to, or the terminal's
// own foreground or background.
using TerminalColour = std::int8_t;
constexpr TerminalColour kDefaultColour = -1;

// Eight bytes: a screen's worth of looks stays small, and a look is read,
// compared and masked as one word.
struct Look {
    char32_t ch = U' ';
    std::uint8_t attrs = 0;
    TerminalColour fore = kDefaultColour, back = kDefaultColour;
    std::uint8_t link = 0;  // the web address it leads to, a code of LinkCodes; 0 none

    constexpr std::uint64_t Bits() const { return std::bit_cast<std::uint64_t>(*this); }
    bool operator==(const Look& other) const { return Bits() == other.Bits(); }
};
static_assert(sizeof(Look) == 8 && std::has_unique_object_representations_v<Look>);

// A look's glyph beyond a character: a grapheme cluster of more than one
// character stands as a code past the last character, the same code for
// the same cluster, so that looks still compare as words.
class ClusterCodes {
  public:
    static constexpr char32_t kFirst = 0x110000;
    static bool IsCode(char32_t ch) { return ch >= kFirst; }
    // The glyph for a cluster: its character when it has one alone.
    char32_t CodeOf(std::string_view cluster);
    std::string_view Cluster(char32_t code) const { return clusters_[code - kFirst]; }
    // Codes given out earlier mean nothing from now on.
    void Clear();

  private:
    // Found by a view of the cluster, without a copy of it.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::vector<std::string> clusters_;
    std::unordered_map<std::string, char32_t, Hash, std::equal_to<>> codes_;
};

// What no look shows: the terminal's cell is not known.
constexpr Look kUnknownLook{0xFFFFFFFF, 0, 0, 0};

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
// (the line-drawing set): the part of a look's word they make, the colours
// none, so that a cell's look is its attribute's part and its glyph's.
struct Glyphs {
    std::uint64_t part[256];
    char32_t Char(std::uint8_t code) const { return std::bit_cast<Look>(part[code]).ch; }
};
Glyphs GlyphsOf(const LookRules& rules);

// LookOf for the cells of a screen, one after another: the attribute's part
// is worked out once for each run of cells in one attribute, the glyph
// taken from the rules' glyphs.
class CellLooks {
  public:
    CellLooks(const LookRules& rules, const Glyphs& glyphs) : rules_(rules), glyphs_(glyphs) {}
    Look Of(std::uint8_t code, std::uint8_t attr) { return std::bit_cast<Look>(Word(code, attr)); }
    // The looks of `count` cells (character, attribute pairs) into
    // `looks`, each stored as one word.
    void Row(const std::uint8_t* cells, int count, Look* looks) {
        for (int i = 0; i < count;) {
            // A run of cells in one attribute.
            const std::uint8_t attr = cells[i * 2 + 1];
            if (attr != attr_) Learn(attr);
            const int end = RunEnd(cells, i, count, attr);
            const std::uint64_t colours = colours_;
            // Held apart from the looks, which the stores could otherwise
            // be taken to change.
            const std::uint64_t* const part = glyphs_.part;
            if (hidden_) {
                for (; i < end; ++i) Store(looks + i, colours | part[std::uint8_t{' '}]);
                continue;
            }
            // Four at a time: each look is a load, an or and a store.
            for (; i + 4 <= end; i += 4) {
                Store(looks + i, colours | part[cells[i * 2]]);
                Store(looks + i + 1, colours | part[cells[i * 2 + 2]]);
                Store(looks + i + 2, colours | part[cells[i * 2 + 4]]);
                Store(looks + i + 3, colours | part[cells[i * 2 + 6]]);
            }
            for (; i < end; ++i) Store(looks + i, colours | part[cells[i * 2]]);
        }
    }

  private:
    // Where the run of cells in `attr` from `i` ends: four cells' attributes
    // are compared in one word.
    static int RunEnd(const std::uint8_t* cells, int i, int count, std::uint8_t attr) {
        constexpr std::uint64_t kAttrBytes = std::bit_cast<std::uint64_t>(
            std::array<std::uint8_t, 8>{0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF});
        const std::uint64_t same = kAttrBytes & (attr * 0x0101010101010101u);
        for (std::uint64_t four; i + 4 <= count; i += 4) {
            std::memcpy(&four, cells + i * 2, sizeof four);
            if ((four & kAttrBytes) != same) break;
        }
        while (i < count && cells[i * 2 + 1] == attr) ++i;
        return i;
    }
    static void Store(Look* look, std::uint64_t word) {
        std::memcpy(static_cast<void*>(look), &word, sizeof word);  // one store
    }
    std::uint64_t Word(std::uint8_t code, std::uint8_t attr) {
        if (attr != attr_) Learn(attr);
        return colours_ | glyphs_.part[hidden_ ? ' ' : code];
    }
    void Learn(std::uint8_t attr);

    const LookRules& rules_;
    const Glyphs& glyphs_;
    int attr_ = -1;
    std::uint64_t colours_ = 0;  // the attribute's part of the look: no glyph
    bool hidden_ = false;        // the attribute shows no glyph
};

// A blank that shows nothing but its background: no underline, no reverse,
// no link. By the look's word: its glyph, those two attributes and its link,
// masked, are a blank's and nothing else.
constexpr std::uint64_t kBareBlankMask =
    Look{0xFFFFFFFF, kLookUnderline | kLookReverse, 0, 0, 0xFF}.Bits();
constexpr std::uint64_t kBareBlankBits = Look{U' ', 0, 0, 0}.Bits();
constexpr std::uint64_t kBackgroundMask = Look{0, 0, 0, -1}.Bits();

inline bool IsBareBlank(const Look& look) {
    return (look.Bits() & kBareBlankMask) == kBareBlankBits;
}

// The two looks show the same: bare blanks on the same background do,
// whatever their foreground, bold or blink.
inline bool LookAlike(const Look& a, const Look& b) {
    const std::uint64_t x = a.Bits(), y = b.Bits();
    if (x == y) return true;
    return (x & kBareBlankMask) == kBareBlankBits && (y & kBareBlankMask) == kBareBlankBits &&
           ((x ^ y) & kBackgroundMask) == 0;
}

}  // namespace tome::platform
