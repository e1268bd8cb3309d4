#include "platform/terminal/output.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/posix/write_all.h"
#include "platform/terminal/probe.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace tome::platform {

namespace {

constexpr std::size_t kFirstRoom = 4096;

// Cancels a control sequence the terminal may be in the middle of.
constexpr char kCancel = 0x18;
constexpr unsigned char kDelete = 0x7F;

// xterm's window controls: the title stack, the window title, and the
// alternate-scroll mode, in which the wheel sends Up and Down on the
// alternate screen (the selection stays the terminal's).
constexpr char kPushTitle[] = "\x1b[22;0t";
constexpr char kPopTitle[] = "\x1b[23;0t";
constexpr char kSetTitle[] = "\x1b]2;";
constexpr char kStringEnd[] = "\a";
constexpr char kWheelAsKeys[] = "\x1b[?1007h";
constexpr char kWheelAsScroll[] = "\x1b[?1007l";

// Up to this many single-step moves are tried before the counted ones.
constexpr int kMaxSingleSteps = 4;

// Appends a capability without its padding ("$<5>"): delays for the
// terminals of old, which the terminal emulators of today do not need.
void Append(std::string& out, const char* capability) {
    if (capability == nullptr) return;
    for (const char* at = capability; *at != '\0'; ++at) {
        if (at[0] == '$' && at[1] == '<') {
            const std::size_t length = std::strspn(at + 2, "0123456789.*/");
            if (at[2 + length] == '>') {
                at += 2 + length;
                continue;
            }
        }
        out += *at;
    }
}

std::string Expand(const char* capability) {
    std::string bytes;
    Append(bytes, capability);
    return bytes;
}

// The slot of a small direct-mapped store that a capability filled in with
// its parameters is kept in.
KeptParam& KeptSlot(KeptParam* kept, std::size_t slots, const char* capability, int a, int b) {
    const std::size_t slot =
        (reinterpret_cast<std::uintptr_t>(capability) / 8 + static_cast<std::size_t>(a) * 97 +
         static_cast<std::size_t>(b) * 7919) %
        slots;
    return kept[slot];
}

bool Holds(const KeptParam& entry, const char* capability, int a, int b) {
    return entry.capability == capability && entry.a == a && entry.b == b;
}

// A capability filled in with its parameters, from the store where it was
// kept, else by `fill` and kept there. A result too long for a slot is not
// kept.
template <typename Fill>
std::string KeptOrFilled(KeptParam* kept, std::size_t slots, const char* capability, int a, int b,
                         Fill fill) {
    KeptParam& entry = KeptSlot(kept, slots, capability, a, b);
    if (Holds(entry, capability, a, b)) return std::string(entry.bytes, entry.length);
    std::string bytes = fill();
    if (bytes.size() <= sizeof entry.bytes) {
        entry.capability = capability;
        entry.a = a;
        entry.b = b;
        entry.length = static_cast<std::uint8_t>(bytes.size());
        std::memcpy(entry.bytes, bytes.data(), bytes.size());
    }
    return bytes;
}

// The colours filled in by terminfo come again and again, and terminfo
// parses the capability anew on every call.
constexpr std::size_t kKeptParams = 64;

std::string FilledByTerminfo(const char* capability, int count, int a, int b) {
    static KeptParam kept[kKeptParams];
    return KeptOrFilled(kept, kKeptParams, capability, a, b, [&] {
        return Expand(count == 2 ? tiparm(capability, a, b) : tiparm(capability, a));
    });
}

std::string Param(const char* capability, int a) {
    if (!capability) return std::string();
    std::string bytes;
    return FillPlainCapability(capability, a, 0, bytes) ? bytes
                                                        : FilledByTerminfo(capability, 1, a, 0);
}

std::string Param(const char* capability, int a, int b) {
    if (!capability) return std::string();
    std::string bytes;
    return FillPlainCapability(capability, a, b, bytes) ? bytes
                                                        : FilledByTerminfo(capability, 2, a, b);
}

// A colour capability filled in for `colour`: as the description carries it
// filled, else as Param fills it.
std::string ColourBytes(const char* capability, const char* const* filled, int colour) {
    if (filled && colour >= 0 && colour < 16) return Expand(filled[colour]);
    return Param(capability, colour);
}

void AppendRepeated(std::string& out, const char* capability, int times) {
    for (int i = 0; i < times; ++i) Append(out, capability);
}

int ExpandedLength(const char* capability) {
    return static_cast<int>(Expand(capability).size());
}

// Keeps the cheaper of a way and the best one so far (-1: none yet); the
// first of equal ones stays.
template <typename Way>
void KeepCheaper(int& best, Way& best_way, int cost, Way way) {
    if (best < 0 || cost < best) {
        best = cost;
        best_way = way;
    }
}

// The end of a select-graphic-rendition sequence (CSI, digits and
// semicolons, m) that starts at `at`, or npos.
std::size_t SgrEnd(const std::string& text, std::size_t at) {
    if (text.compare(at, 2, "\x1b[") != 0) return std::string::npos;
    std::size_t i = at + 2;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';')) ++i;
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
            merged += group.size() > 1 && group[i].empty() ? "0" : group[i];
        }
        merged += 'm';
        group.clear();
    };
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = SgrEnd(text, at);
        if (end != std::string::npos) {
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

// The moves of today's terminals are of this kind; terminfo would parse
// them anew on every call.
bool FillPlainCapability(const char* capability, int a, int b, std::string& bytes) {
    int params[2] = {a, b};
    int stack[2];
    int depth = 0;
    // Filled in a buffer of its own, which any plain move or colour fits;
    // terminfo fills a longer one.
    char raw[128];
    char* end = raw;
    char* const last = raw + sizeof raw - 1;  // room for the closing null
    for (const char* at = capability; *at != '\0'; ++at) {
        if (*at != '%') {
            if (end == last) return false;
            *end++ = *at;
            continue;
        }
        switch (*++at) {
            case '%':
                if (end == last) return false;
                *end++ = '%';
                break;
            case 'i':
                ++params[0];
                ++params[1];
                break;
            case 'p':
                if ((at[1] != '1' && at[1] != '2') || depth == 2) return false;
                stack[depth++] = params[*++at - '1'];
                break;
            case 'd': {
                if (depth == 0) return false;
                const auto [next, error] = std::to_chars(end, last, stack[--depth]);
                if (error != std::errc()) return false;
                end = next;
                break;
            }
            default:
                return false;
        }
    }
    *end = '\0';
    bytes.clear();
    Append(bytes, raw);
    return true;
}

PlainLength::PlainLength(const char* capability) {
    if (capability == nullptr || std::strstr(capability, "$<") != nullptr) return;
    int stack[2];
    int depth = 0, raised = 0;
    for (const char* at = capability; *at != '\0'; ++at) {
        if (*at != '%') {
            ++bytes_;
            continue;
        }
        switch (*++at) {
            case '%':
                ++bytes_;
                break;
            case 'i':
                ++raised;
                break;
            case 'p':
                if ((at[1] != '1' && at[1] != '2') || depth == 2) return;
                stack[depth++] = (*++at - '1') | raised << 1;
                break;
            case 'd':
                if (depth == 0 || numbers_ == 2) return;
                --depth;
                parameter_[numbers_] = static_cast<std::uint8_t>(stack[depth] & 1);
                raised_[numbers_] = static_cast<std::uint8_t>(stack[depth] >> 1);
                ++numbers_;
                break;
            default:
                return;
        }
    }
    known_ = true;
}

int PlainLength::Of(int a, int b) const {
    int length = bytes_;
    for (int i = 0; i < numbers_; ++i) {
        long long n = (parameter_[i] == 0 ? a : b) + static_cast<long long>(raised_[i]);
        if (n < 0) {
            ++length;
            n = -n;
        }
        for (++length; n >= 10; n /= 10) ++length;
    }
    return length;
}

std::unique_ptr<TerminalOutput> TerminalOutput::Open(const TerminfoSession& terminfo, bool utf8,
                                                     bool window_controls) {
    std::unique_ptr<TerminalOutput> output(new TerminalOutput(utf8, window_controls));
    output->ReadCapabilities(terminfo);
    return output;
}

// Room for a whole screen's bytes from the start: the first screen is not
// copied from buffer to buffer as it grows.
TerminalOutput::TerminalOutput(bool utf8, bool window_controls)
    : utf8_(utf8), window_controls_(window_controls) {
    out_.reserve(kFirstRoom);
}

TerminalOutput::~TerminalOutput() = default;

void TerminalOutput::ReadCapabilities(const TerminfoSession& terminfo) {
    kept_moves_.reset();
    cup_ = terminfo.String("cup");
    csr_ = terminfo.String("csr");
    ind_ = terminfo.String("ind");
    ri_ = terminfo.String("ri");
    cr_ = terminfo.String("cr");
    cud1_ = terminfo.String("cud1");
    cuu1_ = terminfo.String("cuu1");
    cuu_ = terminfo.String("cuu");
    cuf1_ = terminfo.String("cuf1");
    cuf_ = terminfo.String("cuf");
    cub1_ = terminfo.String("cub1");
    cub_ = terminfo.String("cub");
    hpa_ = terminfo.String("hpa");
    vpa_ = terminfo.String("vpa");
    el_ = terminfo.String("el");
    ech_ = terminfo.String("ech");
    clear_ = terminfo.String("clear");
    sgr0_ = terminfo.String("sgr0");
    bold_ = terminfo.String("bold");
    blink_ = terminfo.String("blink");
    smul_ = terminfo.String("smul");
    rev_ = terminfo.String("rev");
    setaf_ = terminfo.String("setaf");
    setab_ = terminfo.String("setab");
    setaf_filled_ = terminfo.FilledColours("setaf");
    setab_filled_ = terminfo.FilledColours("setab");
    smacs_ = terminfo.String("smacs");
    rmacs_ = terminfo.String("rmacs");
    enacs_ = terminfo.String("enacs");
    rmir_ = terminfo.String("rmir");
    smcup_ = terminfo.String("smcup");
    rmcup_ = terminfo.String("rmcup");
    civis_ = terminfo.String("civis");
    cnorm_ = terminfo.String("cnorm");
    bel_ = terminfo.String("bel");
    cr_length_ = ExpandedLength(cr_);
    cud1_length_ = ExpandedLength(cud1_);
    cuu1_length_ = ExpandedLength(cuu1_);
    cuf1_length_ = ExpandedLength(cuf1_);
    cub1_length_ = ExpandedLength(cub1_);
    cup_length_ = PlainLength(cup_);
    cuu_length_ = PlainLength(cuu_);
    cuf_length_ = PlainLength(cuf_);
    cub_length_ = PlainLength(cub_);
    hpa_length_ = PlainLength(hpa_);
    vpa_length_ = PlainLength(vpa_);
    least_move_right_ = LeastMoveRightOf();
    back_colour_erase_ = terminfo.Flag("bce");
    wraps_at_once_ = terminfo.Flag("am") && !terminfo.Flag("xenl");
    sgr0_resets_charset_ = sgr0_ && rmacs_ && std::strstr(sgr0_, rmacs_) != nullptr;
    // The line-drawing set: pairs of a VT100 character and the terminal's.
    const char* pairs = terminfo.String("acsc");
    line_drawing_used_ = !utf8_ && pairs != nullptr && smacs_ != nullptr && rmacs_ != nullptr;
    if (line_drawing_used_) {
        for (std::size_t i = 0; pairs[i] != '\0' && pairs[i + 1] != '\0'; i += 2) {
            const auto code = static_cast<unsigned char>(pairs[i]);
            if (code < sizeof line_drawing_) line_drawing_[code] = pairs[i + 1];
        }
    }
}

const char* TerminalOutput::LineDrawing() const {
    return line_drawing_used_ ? line_drawing_ : nullptr;
}

bool TerminalOutput::CanScroll() const {
    return csr_ && ind_ && ri_;
}

void TerminalOutput::Resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    Forget();
}

void TerminalOutput::Forget() {
    row_ = col_ = -1;
    pen_known_ = false;
    charset_ = Charset::kUnknown;
    region_known_ = false;
    cursor_shown_ = -1;
}

// --- The cursor.

std::string TerminalOutput::KeptMove(const char* capability, int count, int a, int b) const {
    if (!capability) return std::string();
    if (!kept_moves_) kept_moves_ = std::make_unique<KeptParam[]>(kKeptMoves);
    return KeptOrFilled(kept_moves_.get(), kKeptMoves, capability, a, b, [&] {
        return count == 2 ? Param(capability, a, b) : Param(capability, a);
    });
}

int TerminalOutput::KeptMoveLength(const char* capability, const PlainLength& length, int count,
                                   int a, int b) const {
    if (!capability) return 0;
    if (length.Known()) return length.Of(a, b);
    if (kept_moves_) {
        const KeptParam& entry = KeptSlot(kept_moves_.get(), kKeptMoves, capability, a, b);
        if (Holds(entry, capability, a, b)) return entry.length;
    }
    return static_cast<int>(KeptMove(capability, count, a, b).size());
}

// The shortest of the moves HorizontalCost and WeighMove weigh for a move
// right along the row: each with the fewest digits it can have.
int TerminalOutput::LeastMoveRightOf() const {
    int least = -1;
    auto keep = [&least](int cost) {
        if (least < 0 || cost < least) least = cost;
    };
    auto length = [](const PlainLength& form, int a, int b) {
        return form.Known() ? form.Of(a, b) : 0;
    };
    int right = -1;
    if (cuf1_) right = cuf1_length_;
    if (cuf_)
        right = right < 0 ? length(cuf_length_, 1, 0) : std::min(right, length(cuf_length_, 1, 0));
    if (right >= 0) {
        keep(right);
        if (cr_) keep(cr_length_ + right);
    }
    if (hpa_) keep(length(hpa_length_, 0, 0));
    keep(cup_ ? length(cup_length_, 0, 0) : 0);
    return least;
}

int TerminalOutput::MoveCost(int row, int col) const {
    return WeighMove(row, col).cost;
}

TerminalOutput::Move TerminalOutput::WeighMove(int row, int col) const {
    for (const WeighedMove& weighed : weighed_)
        if (weighed.from_row == row_ && weighed.from_col == col_ && weighed.row == row &&
            weighed.col == col && weighed.region_known == region_known_ &&
            weighed.region_top == region_top_ && weighed.region_bottom == region_bottom_ &&
            weighed.rows == rows_)
            return weighed.move;
    WeighedMove& weighed = weighed_[next_weighed_];
    next_weighed_ = (next_weighed_ + 1) % std::size(weighed_);
    weighed = {row_,
               col_,
               row,
               col,
               region_known_,
               region_top_,
               region_bottom_,
               rows_,
               WeighMoveAnew(row, col)};
    return weighed.move;
}

// The cursor's address, or relative and single-column moves where they
// are shorter.
TerminalOutput::Move TerminalOutput::WeighMoveAnew(int row, int col) const {
    Move move;
    if (row == row_ && (col == kAnyColumn || col == col_)) {
        move.absolute = false;
        return move;
    }
    const int cup_col = col == kAnyColumn ? std::max(col_, 0) : col;
    move.cost = KeptMoveLength(cup_, cup_length_, 2, row, cup_col);
    if (row_ < 0) return move;
    Move steps;
    steps.absolute = false;
    const int vertical = VerticalCost(row, steps.vertical);
    const int horizontal =
        col == kAnyColumn ? 0 : HorizontalCost(col, steps.line_start, steps.horizontal);
    if (vertical >= 0 && horizontal >= 0 && vertical + horizontal < move.cost) {
        steps.cost = vertical + horizontal;
        return steps;
    }
    return move;
}

// Relative moves keep the column. A line feed at the bottom of the scroll
// region scrolls it, and a move up from the region's top or below stops at
// its top, so they are used only where the region is known not to be in
// the way. -1 where no step gets there.
int TerminalOutput::VerticalCost(int row, Step& step) const {
    step = Step::kNone;
    if (row == row_) return 0;
    if (!region_known_) {
        if (!vpa_) return -1;
        step = Step::kToRow;
        return KeptMoveLength(vpa_, vpa_length_, 1, row);
    }
    int best = -1;
    if (row == row_ + 1 && cud1_ && row_ != region_bottom_ && row_ + 1 < rows_)
        KeepCheaper(best, step, cud1_length_, Step::kDown);
    if (row < row_ && !(row_ >= region_top_ && row < region_top_)) {
        if (cuu1_ && row_ - row <= kMaxSingleSteps)
            KeepCheaper(best, step, cuu1_length_ * (row_ - row), Step::kUp);
        if (cuu_)
            KeepCheaper(best, step, KeptMoveLength(cuu_, cuu_length_, 1, row_ - row), Step::kUpBy);
    }
    if (vpa_) KeepCheaper(best, step, KeptMoveLength(vpa_, vpa_length_, 1, row), Step::kToRow);
    return best;
}

// A column not known (just after the last column of the terminal) is left
// only by absolute moves. -1 where no step gets there.
int TerminalOutput::HorizontalCost(int col, bool& line_start, Step& step) const {
    line_start = false;
    step = Step::kNone;
    if (col == col_) return 0;
    int best = -1;
    std::pair<bool, Step> way{false, Step::kNone};
    auto right_by = [&](int n, bool from_start) {
        const int prefix = from_start ? cr_length_ : 0;
        if (n == 0) {
            KeepCheaper(best, way, prefix, {from_start, Step::kNone});
            return;
        }
        if (cuf1_ && n <= kMaxSingleSteps)
            KeepCheaper(best, way, prefix + cuf1_length_ * n, {from_start, Step::kRight});
        if (cuf_)
            KeepCheaper(best, way, prefix + KeptMoveLength(cuf_, cuf_length_, 1, n),
                        {from_start, Step::kRightBy});
    };
    if (cr_) right_by(col, true);
    if (col_ >= 0 && col > col_) right_by(col - col_, false);
    if (col_ >= 0 && col < col_) {
        if (cub1_ && col_ - col <= kMaxSingleSteps)
            KeepCheaper(best, way, cub1_length_ * (col_ - col), {false, Step::kLeft});
        if (cub_)
            KeepCheaper(best, way, KeptMoveLength(cub_, cub_length_, 1, col_ - col),
                        {false, Step::kLeftBy});
    }
    if (hpa_)
        KeepCheaper(best, way, KeptMoveLength(hpa_, hpa_length_, 1, col), {false, Step::kToColumn});
    line_start = way.first;
    step = way.second;
    return best;
}

void TerminalOutput::MoveTo(int row, int col) {
    const Move move = WeighMove(row, col);
    int col_after = col == kAnyColumn ? col_ : col;
    if (move.absolute) {
        col_after = col == kAnyColumn ? std::max(col_, 0) : col;
        out_ += KeptMove(cup_, 2, row, col_after);
    } else {
        AppendStep(move.vertical, row, col, false);
        AppendStep(move.horizontal, row, col, move.line_start);
    }
    row_ = row;
    col_ = col_after;
}

// A step of a relative move from where the cursor is.
void TerminalOutput::AppendStep(Step step, int row, int col, bool line_start) {
    if (line_start) Append(out_, cr_);
    const int from_col = line_start ? 0 : col_;
    switch (step) {
        case Step::kNone:
            break;
        case Step::kDown:
            Append(out_, cud1_);
            break;
        case Step::kUp:
            AppendRepeated(out_, cuu1_, row_ - row);
            break;
        case Step::kUpBy:
            out_ += KeptMove(cuu_, 1, row_ - row);
            break;
        case Step::kToRow:
            out_ += KeptMove(vpa_, 1, row);
            break;
        case Step::kRight:
            AppendRepeated(out_, cuf1_, col - from_col);
            break;
        case Step::kRightBy:
            out_ += KeptMove(cuf_, 1, col - from_col);
            break;
        case Step::kLeft:
            AppendRepeated(out_, cub1_, col_ - col);
            break;
        case Step::kLeftBy:
            out_ += KeptMove(cub_, 1, col_ - col);
            break;
        case Step::kToColumn:
            out_ += KeptMove(hpa_, 1, col);
            break;
    }
}

void TerminalOutput::ShowCursor(bool visible) {
    if (cursor_shown_ == (visible ? 1 : 0)) return;
    Append(out_, visible ? cnorm_ : civis_);
    cursor_shown_ = visible ? 1 : 0;
}

// --- Cells.

// A bare blank shows only its background: the pen as it is will do, or
// with another background.
Look TerminalOutput::PenFor(const Look& look) const {
    if (IsBareBlank(look) && pen_known_ && !(pen_.attrs & (kLookUnderline | kLookReverse))) {
        if (look.back == pen_.back) return pen_;
        if (look.back != kDefaultColour) {
            Look pen = pen_;
            pen.back = look.back;
            return pen;
        }
    }
    Look pen = look;
    pen.ch = U' ';
    pen.attrs &= kPenAttrs;
    return pen;
}

// Attributes can only be taken away all at once, with the colours.
const TerminalOutput::PenChange& TerminalOutput::ChangeTo(const Look& pen) const {
    const Look from = pen_known_ ? pen_ : Look{};
    const std::size_t slot =
        (static_cast<std::size_t>(from.fore + 1) * 3 + static_cast<std::size_t>(from.back + 1) * 5 +
         static_cast<std::size_t>(pen.fore + 1) * 7 + static_cast<std::size_t>(pen.back + 1) * 11 +
         from.attrs + pen.attrs * 13u) %
        kKeptPenChanges;
    PenChange& kept = kept_pen_changes_[slot];
    if (!kept.kept || kept.from_known != pen_known_ || !(kept.from == from) || !(kept.to == pen)) {
        kept.kept = true;
        kept.from_known = pen_known_;
        kept.from = from;
        kept.to = pen;
        kept.bytes = PenChangeBytes(pen, kept.reset);
    }
    return kept;
}

std::string TerminalOutput::PenChangeBytes(const Look& pen, bool& reset) const {
    Look now = pen_;
    reset = !pen_known_ || (now.attrs & ~pen.attrs) ||
            (pen.fore == kDefaultColour && now.fore != kDefaultColour) ||
            (pen.back == kDefaultColour && now.back != kDefaultColour);
    std::string bytes;
    if (reset) {
        Append(bytes, sgr0_);
        now = Look{};
    }
    const std::pair<std::uint8_t, const char*> modes[] = {
        {kLookBold, bold_}, {kLookBlink, blink_}, {kLookUnderline, smul_}, {kLookReverse, rev_}};
    for (const auto& [attr, capability] : modes)
        if ((pen.attrs & attr) && !(now.attrs & attr)) Append(bytes, capability);
    if (pen.fore != now.fore) bytes += ColourBytes(setaf_, setaf_filled_, pen.fore);
    if (pen.back != now.back) bytes += ColourBytes(setab_, setab_filled_, pen.back);
    return MergeSgr(bytes);
}

void TerminalOutput::UsePen(const Look& pen) {
    if (pen_known_ && pen == pen_) return;
    const PenChange& change = ChangeTo(pen);
    out_ += change.bytes;
    if (change.reset && sgr0_resets_charset_) charset_ = Charset::kNormal;
    pen_ = pen;
    pen_known_ = true;
}

void TerminalOutput::UseCharset(bool line_drawing) {
    if (!line_drawing_used_) return;
    const Charset wanted = line_drawing ? Charset::kLineDrawing : Charset::kNormal;
    if (charset_ == wanted) return;
    Append(out_, line_drawing ? smacs_ : rmacs_);
    charset_ = wanted;
}

void TerminalOutput::AppendGlyph(const Look& look) {
    if (utf8_ && look.ch >= 0x80 && !(look.attrs & kLookLineDrawing)) {
        text::AppendUtf8(out_, look.ch);
    } else {
        out_ += static_cast<char>(look.ch);
    }
}

// In the last column most terminals leave the cursor waiting to wrap, a few
// keep it there: its column is not known after. Where it goes to the next
// row at once, the last column of the bottom row of the screen or of the
// scroll region is not written: that would scroll.
bool TerminalOutput::Put(const Look& look) {
    const bool last_column = col_ == cols_ - 1;
    if (last_column && wraps_at_once_ &&
        (!region_known_ || row_ == region_bottom_ || row_ == rows_ - 1))
        return false;
    // Most cells are written in the pen as it is.
    if (!pen_known_ || look.fore != pen_.fore || look.back != pen_.back ||
        (look.attrs & kPenAttrs) != pen_.attrs)
        UsePen(PenFor(look));
    UseCharset(look.attrs & kLookLineDrawing);
    AppendGlyph(look);
    if (!last_column) {
        ++col_;
    } else if (wraps_at_once_) {
        ++row_;
        col_ = 0;
    } else {
        col_ = -1;
    }
    return true;
}

void TerminalOutput::PutPlain(const Look* looks, int count) {
    const std::size_t at = out_.size();
    out_.resize(at + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out_[at + static_cast<std::size_t>(i)] = static_cast<char>(looks[i].ch);
    col_ += count;
}

int TerminalOutput::PlainPutCost(const Look& look) const {
    const Look pen = PenFor(look);
    if (!(pen_known_ && pen == pen_) && !ChangeTo(pen).bytes.empty()) return -1;
    const bool line_drawing = look.attrs & kLookLineDrawing;
    if (line_drawing_used_ && charset_ != (line_drawing ? Charset::kLineDrawing : Charset::kNormal))
        return -1;
    if (!utf8_ || line_drawing) return 1;
    return look.ch < 0x80 ? 1 : look.ch < 0x800 ? 2 : look.ch < 0x10000 ? 3 : 4;
}

void TerminalOutput::Text(std::string_view text) {
    UseCharset(false);
    out_ += text;
    col_ = -1;
}

// --- Erasing.

Look TerminalOutput::Pen() const {
    return pen_known_ ? pen_ : Look{};
}

int TerminalOutput::FillPenCost(TerminalColour fore, TerminalColour back) const {
    Look pen;
    pen.fore = fore;
    pen.back = back;
    return static_cast<int>(ChangeTo(pen).bytes.size());
}

void TerminalOutput::UseFillPen(TerminalColour fore, TerminalColour back) {
    Look pen;
    pen.fore = fore;
    pen.back = back;
    UsePen(pen);
}

Look TerminalOutput::Erased() const {
    Look blank;
    if (back_colour_erase_) {
        blank.fore = pen_.fore;
        blank.back = pen_.back;
    }
    return blank;
}

void TerminalOutput::ClearScreen() {
    Append(out_, clear_);
    row_ = col_ = 0;
}

int TerminalOutput::EraseCost(int col, int count) const {
    if (el_ && col + count == cols_) return static_cast<int>(Expand(el_).size());
    if (ech_) return static_cast<int>(Param(ech_, count).size());
    return -1;
}

void TerminalOutput::Erase(int count) {
    if (el_ && col_ + count == cols_) {
        Append(out_, el_);
    } else {
        out_ += Param(ech_, count);
    }
}

// Setting the region sends the cursor home.
void TerminalOutput::Scroll(int top, int bottom, int count) {
    if (!region_known_ || region_top_ != top || region_bottom_ != bottom) {
        out_ += Param(csr_, top, bottom);
        region_known_ = true;
        region_top_ = top;
        region_bottom_ = bottom;
        row_ = col_ = -1;
    }
    MoveTo(count > 0 ? bottom : top, kAnyColumn);
    AppendRepeated(out_, count > 0 ? ind_ : ri_, std::abs(count));
}

void TerminalOutput::WholeRegion() {
    if (!csr_ || (region_known_ && region_top_ == 0 && region_bottom_ == rows_ - 1)) return;
    out_ += Param(csr_, 0, rows_ - 1);
    region_known_ = true;
    region_top_ = 0;
    region_bottom_ = rows_ - 1;
    row_ = col_ = -1;
}

// --- The screen and the way out.

void TerminalOutput::Bell() {
    Append(out_, bel_ ? bel_ : "\a");
}

// Characters are written over, never inserted, whatever the terminal was
// left in.
void TerminalOutput::EnterScreen() {
    Append(out_, smcup_);
    Append(out_, rmir_);
    if (line_drawing_used_) Append(out_, enacs_);
    if (window_controls_) {
        out_ += kPushTitle;
        out_ += kWheelAsKeys;
    }
    on_screen_ = true;
    SendTitle();
    Forget();
}

void TerminalOutput::SetTitle(std::string_view title) {
    title_.clear();
    for (unsigned char ch : title) {
        if (ch < ' ' || ch == kDelete) continue;
        if (utf8_)
            text::AppendUtf8(title_, text::Cp437ToUnicode(ch));
        else
            title_ += ch < kDelete ? static_cast<char>(ch) : '?';
    }
    SendTitle();
}

void TerminalOutput::SendTitle() {
    if (window_controls_ && on_screen_ && !title_.empty())
        out_ += std::string(kSetTitle) + title_ + kStringEnd;
}

std::string TerminalOutput::LeaveBytes() const {
    std::string bytes;
    Append(bytes, sgr0_);
    if (line_drawing_used_ && !sgr0_resets_charset_) Append(bytes, rmacs_);
    bytes += Param(csr_, 0, rows_ - 1);
    bytes += Param(cup_, rows_ - 1, 0);
    Append(bytes, cnorm_);
    Append(bytes, rmcup_);
    if (window_controls_) {
        bytes += kWheelAsScroll;
        bytes += kPopTitle;
    }
    return bytes;
}

void TerminalOutput::LeaveScreen() {
    out_ += LeaveBytes();
    on_screen_ = false;
    Forget();
}

std::string TerminalOutput::RestoreSequence() const {
    std::string bytes(1, kCancel);
    bytes += LeaveBytes();
    return bytes;
}

void TerminalOutput::Flush(int fd) {
    WriteAll(fd, out_);
    out_.clear();
}

}  // namespace tome::platform
