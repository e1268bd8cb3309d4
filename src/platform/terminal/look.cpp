#include "platform/terminal/look.h"

#include "text/cp437.h"
#include "text/utf8.h"

namespace tome::platform {

namespace {

// The terminal colour of each PC colour 0-7 (black, blue, green, cyan, red,
// magenta, brown, light grey), in the terminal's order (black, red, green,
// yellow, blue, magenta, cyan, white); the bright ones are 8 further on.
constexpr TerminalColour kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

TerminalColour TerminalColourOf(int pc_colour) {
    return static_cast<TerminalColour>(kTerminalColour[pc_colour & 7] + (pc_colour & 8));
}

// Plain ASCII stand-ins for codes 0-31 and 127-255, where neither UTF-8 nor
// the terminal's line-drawing set shows the glyph.
constexpr char kAsciiLow[] = " oo*****#o#mfdd*><|!PS_|^v><L-^v";
constexpr char kAsciiHigh[] =
    "^CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--//!<>"
    "###|++++++|+++++++++-++++++++-+++++++++++++#####"
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";
static_assert(sizeof kAsciiLow == 32 + 1 && sizeof kAsciiHigh == 129 + 1);

char AsciiStandIn(std::uint8_t code) {
    if (code < 32) return kAsciiLow[code];
    if (code < 127) return static_cast<char>(code);
    return kAsciiHigh[code - 127];
}

// The character of the VT100 line-drawing set for a code, or 0 when the set
// has none. Double lines are drawn single: the set has no double ones.
char LineDrawingCode(std::uint8_t code) {
    switch (code) {
        case 4:
            return '`';  // diamond
        case 7:
        case 249:
        case 250:
            return '~';  // bullet
        case 16:
        case 26:
            return '+';  // arrow right
        case 17:
        case 27:
            return ',';  // arrow left
        case 24:
        case 30:
            return '-';  // arrow up
        case 25:
        case 31:
            return '.';  // arrow down
        case 156:
            return '}';  // pound sign
        case 176:
            return 'h';  // board of squares
        case 177:
        case 178:
            return 'a';  // checker board
        case 179:
        case 186:
            return 'x';
        case 180:
        case 181:
        case 182:
        case 185:
            return 'u';
        case 183:
        case 184:
        case 187:
        case 191:
            return 'k';
        case 188:
        case 189:
        case 190:
        case 217:
            return 'j';
        case 192:
        case 200:
        case 211:
        case 212:
            return 'm';
        case 193:
        case 202:
        case 207:
        case 208:
            return 'v';
        case 194:
        case 203:
        case 209:
        case 210:
            return 'w';
        case 195:
        case 198:
        case 199:
        case 204:
            return 't';
        case 196:
        case 205:
            return 'q';
        case 197:
        case 206:
        case 215:
        case 216:
            return 'n';
        case 201:
        case 213:
        case 214:
        case 218:
            return 'l';
        case 219:
        case 220:
        case 221:
        case 222:
        case 223:
        case 254:
            return '0';  // solid block
        case 227:
            return '{';  // pi
        case 241:
            return 'g';  // plus or minus
        case 242:
            return 'z';  // greater or equal
        case 243:
            return 'y';  // less or equal
        case 248:
            return 'f';  // degree
        default:
            return 0;
    }
}

// A monochrome adapter's reading of a visible attribute: reverse,
// underlined or normal, each bright with bit 3.
std::uint8_t MonochromeAttributes(std::uint8_t attr) {
    std::uint8_t attrs = (attr & 0x08) ? kLookBold : 0;
    if ((attr & 0x77) == 0x70) return attrs | kLookReverse;
    if ((attr & 0x07) == 0x01) return attrs | kLookUnderline;
    return attrs;
}

void SetGlyph(Look& look, std::uint8_t code, const LookRules& rules) {
    if (rules.utf8) {
        look.ch = text::Cp437ToUnicode(code);
        return;
    }
    const char set_code = LineDrawingCode(code);
    if (set_code != 0 && rules.line_drawing != nullptr && rules.line_drawing[+set_code] != 0) {
        look.ch = static_cast<unsigned char>(rules.line_drawing[+set_code]);
        look.attrs |= kLookLineDrawing;
        return;
    }
    look.ch = static_cast<unsigned char>(AsciiStandIn(code));
}

// The look of an attribute with a blank glyph; `hidden`: it shows none.
Look ColoursOf(std::uint8_t attr, const LookRules& rules, bool& hidden) {
    Look look;
    hidden = false;
    int fore = attr & 0x0F, back = attr >> 4;
    if (!rules.bright_backgrounds) {
        if (back & 8) look.attrs |= kLookBlink;
        back &= 7;
    }
    if (rules.depth == ColourDepth::kMonochrome) {
        if ((attr & 0x77) == 0x00) {
            hidden = true;  // invisible
        } else {
            look.attrs |= MonochromeAttributes(attr);
        }
    } else {
        if (rules.depth == ColourDepth::kEight) {
            if (fore & 8) look.attrs |= kLookBold;
            fore &= 7;
            back &= 7;
        }
        look.fore = TerminalColourOf(fore);
        look.back = TerminalColourOf(back);
    }
    return look;
}

}  // namespace

Look LookOf(std::uint8_t code, std::uint8_t attr, const LookRules& rules) {
    bool hidden;
    Look look = ColoursOf(attr, rules, hidden);
    SetGlyph(look, hidden ? ' ' : code, rules);
    return look;
}

Glyphs GlyphsOf(const LookRules& rules) {
    Glyphs glyphs;
    for (int code = 0; code < 256; ++code) {
        Look look{0, 0, 0, 0};
        SetGlyph(look, static_cast<std::uint8_t>(code), rules);
        glyphs.part[code] = look.Bits();
    }
    return glyphs;
}

char32_t ClusterCodes::CodeOf(std::string_view cluster) {
    const text::Utf8Char first = text::DecodeUtf8CharLeniently(cluster);
    if (first.length == cluster.size()) return first.ch;
    if (const auto known = codes_.find(cluster); known != codes_.end()) return known->second;
    const char32_t code = kFirst + static_cast<char32_t>(clusters_.size());
    clusters_.emplace_back(cluster);
    codes_.emplace(clusters_.back(), code);
    return code;
}

void ClusterCodes::Clear() {
    clusters_.clear();
    codes_.clear();
}

void CellLooks::Learn(std::uint8_t attr) {
    Look colours = ColoursOf(attr, rules_, hidden_);
    colours.ch = 0;
    colours_ = colours.Bits();
    attr_ = attr;
}

}  // namespace tome::platform
