/*
 * Shows the PC text screen on a terminal through ncursesw, and moves the terminal between the
 * host's key modes and the modes it was found in. Start reads the original tty modes, opens
 * ncurses on a duplicate descriptor and sets the key modes. Leave gives the terminal back; Resume
 * or Reclaim takes it again and asks for a full redraw. PutRow turns each character and attribute
 * byte pair into a look through LookOf, takes a colour pair from a table filled on first use, and
 * writes the row into stdscr. Nothing reaches the terminal until Update.
 */
#include "platform/terminal_screen.h"

#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"

namespace tome::platform {

namespace {

// The terminal colour of each PC colour 0-7 (black, blue, green, cyan, red,
// magenta, brown, light grey); the bright ones are 8 further on.
constexpr int kTerminalColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Bit 3 picks the bright half of the sixteen terminal colours: PC colour 12 gives
// kTerminalColour[4], COLOR_RED, plus 8.
int TerminalColour(int pc_colour) {
    return kTerminalColour[pc_colour & 7] + (pc_colour & 8);
}

// Plain ASCII stand-ins for codes 0-31 and 127-255, where neither UTF-8 nor
// the terminal's line-drawing set shows the glyph.
constexpr char kAsciiLow[] = " oo*****#o#mfdd*><|!PS_|^v><L-^v";
constexpr char kAsciiHigh[] =
    "^CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--//!<>"
    "###|++++++|+++++++++-++++++++-+++++++++++++#####"
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";
// One entry for each of codes 0-31 and each of codes 127-255, plus the terminating null.
static_assert(sizeof kAsciiLow == 32 + 1 && sizeof kAsciiHigh == 129 + 1);

// The line-drawing set's glyph for a code, or 0 when it has none. Double
// lines are drawn single: the set has no double ones.
chtype LineDrawingGlyph(std::uint8_t code) {
    // The ACS_ values are looked up in the table ncurses fills when a terminal is set up, so this
    // only gives real glyphs after newterm in Start.
    switch (code) {
        case 4:
            return ACS_DIAMOND;
        case 7:
        case 249:
        case 250:
            return ACS_BULLET;
        case 16:
        case 26:
            return ACS_RARROW;
        case 17:
        case 27:
            return ACS_LARROW;
        case 24:
        case 30:
            return ACS_UARROW;
        case 25:
        case 31:
            return ACS_DARROW;
        case 156:
            return ACS_STERLING;
        case 176:
            return ACS_BOARD;
        case 177:
        case 178:
            return ACS_CKBOARD;
        case 179:
        case 186:
            return ACS_VLINE;
        case 180:
        case 181:
        case 182:
        case 185:
            return ACS_RTEE;
        case 183:
        case 184:
        case 187:
        case 191:
            return ACS_URCORNER;
        case 188:
        case 189:
        case 190:
        case 217:
            return ACS_LRCORNER;
        case 192:
        case 200:
        case 211:
        case 212:
            return ACS_LLCORNER;
        case 193:
        case 202:
        case 207:
        case 208:
            return ACS_BTEE;
        case 194:
        case 203:
        case 209:
        case 210:
            return ACS_TTEE;
        case 195:
        case 198:
        case 199:
        case 204:
            return ACS_LTEE;
        case 196:
        case 205:
            return ACS_HLINE;
        case 197:
        case 206:
        case 215:
        case 216:
            return ACS_PLUS;
        case 201:
        case 213:
        case 214:
        case 218:
            return ACS_ULCORNER;
        case 219:
        case 220:
        case 221:
        case 222:
        case 223:
        case 254:
            return ACS_BLOCK;
        case 227:
            return ACS_PI;
        case 241:
            return ACS_PLMINUS;
        case 242:
            return ACS_GEQUAL;
        case 243:
            return ACS_LEQUAL;
        case 248:
            return ACS_DEGREE;
        default:
            return 0;
    }
}

chtype NarrowGlyph(std::uint8_t code) {
    // Line drawing is tried first, so a code with a line-drawing glyph never uses the tables: 200
    // gives ACS_LLCORNER, 65 stays 'A', and 128 reads kAsciiHigh[1].
    if (chtype glyph = LineDrawingGlyph(code)) return glyph;
    if (code < 32) return static_cast<unsigned char>(kAsciiLow[code]);
    if (code < 127) return code;
    return static_cast<unsigned char>(kAsciiHigh[code - 127]);
}

// A monochrome adapter's reading of an attribute: invisible, reverse,
// underlined or normal, each bright with bit 3.
attr_t MonochromeAttributes(std::uint8_t attr, bool& invisible) {
    invisible = false;
    attr_t attrs = (attr & 0x08) ? A_BOLD : A_NORMAL;
    // Bits 0-2 and 4-6 all clear means no ink at all (for example 0x00, 0x08 or 0x80); such a cell
    // shows as a blank, and bit 3 is not applied to it.
    if ((attr & 0x77) == 0x00) {
        invisible = true;
        return A_NORMAL;
    }
    if ((attr & 0x77) == 0x70) return attrs | A_REVERSE;
    if ((attr & 0x07) == 0x01) return attrs | A_UNDERLINE;
    return attrs;
}

// How a cell of the PC screen shows on the terminal.
struct CellLook {
    wchar_t ch;
    attr_t attrs;
    bool coloured;
    int fore, back;  // terminal colours, when coloured
};

CellLook LookOf(std::uint8_t code, std::uint8_t attr, bool bright_backgrounds, ColourDepth depth,
                bool short_of_pairs, bool utf8) {
    // Example with bright backgrounds off: 0x9E gives fore 14 and back 9; bit 3 of back becomes
    // blink and back becomes 1. At eight colours, fore 14 turns into bold plus 6, drawn as
    // COLOR_YELLOW on COLOR_BLUE.
    int fore = attr & 0x0F, back = attr >> 4;
    const bool blink = !bright_backgrounds && (back & 8);
    if (!bright_backgrounds) back &= 7;
    CellLook look = {0, A_NORMAL, depth != ColourDepth::kMonochrome, 0, 0};
    if (depth == ColourDepth::kMonochrome) {
        bool invisible;
        look.attrs = MonochromeAttributes(attr, invisible);
        if (invisible) code = ' ';
    } else {
        if (depth == ColourDepth::kEight) {
            if (fore & 8) look.attrs |= A_BOLD;
            fore &= 7;
            back &= 7;
        }
        // Text in the colour of its background does not show; where pairs
        // are short it is drawn as a blank on a pair with another ink.
        if (short_of_pairs && fore == back && !(look.attrs & A_BOLD)) {
            code = ' ';
            fore = back == 7 ? 0 : 7;
        }
        look.fore = TerminalColour(fore);
        look.back = TerminalColour(back);
    }
    if (blink) look.attrs |= A_BLINK;
    if (utf8) {
        look.ch = static_cast<wchar_t>(Cp437ToUnicode(code));
    } else {
        // ACS glyphs carry A_ALTCHARSET next to their character code; the flag is moved into the
        // attributes, so setcchar gets a plain character.
        const chtype glyph = NarrowGlyph(code);
        look.ch = static_cast<wchar_t>(glyph & A_CHARTEXT);
        look.attrs |= glyph & A_ALTCHARSET;
    }
    return look;
}

std::string CapabilityOrEmpty(const char* name) {
    char* value = tigetstr(name);
    // tigetstr gives (char*)-1 for a name that is not a string capability and null for one the
    // entry lacks; both count as empty here.
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
    return value;
}

// Cancels a control sequence the terminal may be in the middle of.
constexpr char kCancel = 0x18;

}  // namespace

std::unique_ptr<TerminalScreen> TerminalScreen::Start(int fd, const std::string& term,
                                                      ColourDepth depth, bool utf8,
                                                      std::string& error) {
    std::unique_ptr<TerminalScreen> screen(new TerminalScreen(fd, depth, utf8));
    // Read before ncurses changes anything: Leave and the crash path put these modes back.
    if (tcgetattr(fd, &screen->original_modes_) != 0) {
        error = "the terminal's modes cannot be read";
        return nullptr;
    }
    // ncurses gets a descriptor of its own: closing its stream at the end
    // leaves the host's open.
    screen->file_ = fdopen(dup(fd), "r+");
    if (screen->file_ == nullptr) {
        error = "the terminal cannot be opened";
        return nullptr;
    }
    screen->screen_ = newterm(term.c_str(), screen->file_, screen->file_);
    if (screen->screen_ == nullptr) {
        error = "the terminal type \"" + term + "\" is unknown";
        return nullptr;
    }
    set_term(screen->screen_);
    typeahead(-1);  // a pending key must not cut a screen update short
    if (depth != ColourDepth::kMonochrome) {
        start_color();
        // Pair 0 is the terminal's default colours, not ours.
        const int combinations = depth == ColourDepth::kSixteen ? 256 : 64;
        screen->short_of_pairs_ = COLOR_PAIRS - 1 < combinations;
    }
    idlok(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    // Indexed by fore * 16 + back, with terminal colours 0-15.
    screen->pairs_.assign(256, 0);
    screen->SetKeyModes();
    return screen;
}

TerminalScreen::~TerminalScreen() {
    if (screen_) {
        Leave();
        delscreen(screen_);
    }
    if (file_) std::fclose(file_);
}

void TerminalScreen::SetKeyModes() {
    noecho();
    nonl();
    cbreak();
    termios modes;
    if (tcgetattr(fd_, &modes) != 0) return;
    modes.c_iflag &= ~(IXON | IXOFF | ISTRIP | INLCR | IGNCR | ICRNL);
    modes.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    modes.c_lflag |= ISIG;
    modes.c_cflag = (modes.c_cflag & ~CSIZE) | CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSADRAIN, &modes);
    // This must follow tcsetattr: reset_prog_mode in Resume and Reclaim puts back whatever mode
    // was saved here.
    def_prog_mode();  // what ncurses puts back when it takes the terminal again
}

void TerminalScreen::Leave() {
    if (left_) return;
    // endwin puts back the mode ncurses saved at newterm; the explicit tcsetattr then puts back
    // the modes read in Start.
    endwin();
    tcsetattr(fd_, TCSADRAIN, &original_modes_);
    left_ = true;
}

void TerminalScreen::Resume() {
    if (!left_) return;
    left_ = false;
    reset_prog_mode();
    // What the user's programs drew while the terminal was given back is still on the screen, so
    // the next Update repaints every cell.
    RedrawAll();
}

// Unlike Resume, this does not check left_, since the terminal was taken from outside and not
// through Leave.
void TerminalScreen::Reclaim() {
    reset_prog_mode();
    RedrawAll();
}

std::string TerminalScreen::RestoreSequence() const {
    // Cancel, attributes off, scroll region back to the full screen, cursor shown, alternate
    // screen left; a capability the entry lacks adds nothing.
    std::string sequence(1, kCancel);
    sequence += CapabilityOrEmpty("sgr0");
    std::string region = CapabilityOrEmpty("csr");
    if (!region.empty()) sequence += tiparm(region.c_str(), 0, LINES - 1);
    sequence += CapabilityOrEmpty("cnorm");
    sequence += CapabilityOrEmpty("rmcup");
    return sequence;
}

void TerminalScreen::Resize(int rows, int cols) {
    resize_term(rows, cols);
    RedrawAll();
}

void TerminalScreen::ScrollRows(int top, int bottom, int lines) {
    // Rows are 1-based here and 0-based in ncurses. Scrolling is on only for this call, so a write
    // to the bottom-right cell never scrolls. The region goes back to the full screen afterwards.
    wsetscrreg(stdscr, top - 1, bottom - 1);
    scrollok(stdscr, TRUE);
    wscrl(stdscr, lines);
    scrollok(stdscr, FALSE);
    wsetscrreg(stdscr, 0, LINES - 1);
}

int TerminalScreen::PairFor(int fore, int back) {
    int& pair = pairs_[fore * 16 + back];
    // alloc_pair gives -1 when no pair can be had; the cell then uses pair 0, the default colours.
    // The slot stays 0, so the next call asks again.
    if (pair == 0) pair = std::max(alloc_pair(fore, back), 0);
    return pair;
}

void TerminalScreen::PutRow(int row, const std::uint8_t* cells, int count,
                            bool bright_backgrounds) {
    // The cells come as byte pairs: the character at i * 2, its attribute at i * 2 + 1.
    std::vector<cchar_t> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const CellLook look = LookOf(cells[i * 2], cells[i * 2 + 1], bright_backgrounds, depth_,
                                     short_of_pairs_, utf8_);
        int pair = look.coloured ? PairFor(look.fore, look.back) : 0;
        const wchar_t text[2] = {look.ch, 0};
        // The pair number is passed through the opts pointer rather than the short argument, so
        // that pair numbers beyond a short's range reach ncurses.
        setcchar(&out[static_cast<std::size_t>(i)], text, look.attrs, 0, &pair);
    }
    mvwadd_wchnstr(stdscr, row - 1, 0, out.data(), count);
}

void TerminalScreen::ShowNotice(const std::vector<std::string>& lines) {
    werase(stdscr);
    // With 25 lines and a 3-line notice, the first line goes on row 11.
    const int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // mbstowcs counts characters under the LC_CTYPE locale, not columns, so a line of wide
        // characters is centred as if it were narrower.
        const int width = static_cast<int>(mbstowcs(nullptr, lines[i].c_str(), 0));
        mvwaddstr(stdscr, top + static_cast<int>(i), std::max(0, (COLS - width) / 2),
                  lines[i].c_str());
    }
}

void TerminalScreen::PlaceCursor(int col, int row, bool visible) {
    if (visible) {
        leaveok(stdscr, FALSE);
        wmove(stdscr, row - 1, col - 1);
        curs_set(1);
    } else {
        // A hidden cursor is left wherever the update ends, which saves cursor moves.
        leaveok(stdscr, TRUE);
        curs_set(0);
    }
}

void TerminalScreen::RedrawAll() {
    clearok(curscr, TRUE);
}

void TerminalScreen::Update() {
    wnoutrefresh(stdscr);
    doupdate();
}

void TerminalScreen::Bell() {
    beep();
}

}  // namespace tome::platform
