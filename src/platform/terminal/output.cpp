#include "platform/terminal/output.h"

#include <cstdint>
#include <cstdlib>

#include "platform/posix/write_all.h"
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

}  // namespace

std::unique_ptr<TerminalOutput> TerminalOutput::Open(const TerminfoSession& terminfo, bool utf8,
                                                     bool window_controls) {
    return std::unique_ptr<TerminalOutput>(new TerminalOutput(terminfo, utf8, window_controls));
}

// Room for a whole screen's bytes from the start: the first screen is not
// copied from buffer to buffer as it grows.
TerminalOutput::TerminalOutput(const TerminfoSession& terminfo, bool utf8, bool window_controls)
    : caps_(terminfo, utf8), utf8_(utf8), window_controls_(window_controls) {
    out_.reserve(kFirstRoom);
}

TerminalOutput::~TerminalOutput() = default;

const char* TerminalOutput::LineDrawing() const {
    return caps_.line_drawing_used ? caps_.line_drawing : nullptr;
}

bool TerminalOutput::CanScroll() const {
    return caps_.csr && caps_.ind && caps_.ri;
}

void TerminalOutput::Resize(int rows, int cols) {
    cursor_.rows = rows;
    cols_ = cols;
    Forget();
}

void TerminalOutput::Forget() {
    CloseLink();
    cursor_.row = cursor_.col = -1;
    pen_known_ = false;
    charset_ = Charset::kUnknown;
    cursor_.region_known = false;
    cursor_shown_ = -1;
}

// --- The cursor.

void TerminalOutput::ShowCursor(bool visible) {
    if (cursor_shown_ == (visible ? 1 : 0)) return;
    AppendCapability(out_, visible ? caps_.cnorm : caps_.civis);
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
    pen.link = 0;
    return pen;
}

void TerminalOutput::UsePen(const Look& pen) {
    if (pen_known_ && pen == pen_) return;
    const PenChanges::Change& change = ChangeTo(pen);
    out_ += change.bytes;
    if (change.reset && caps_.sgr0_resets_charset) charset_ = Charset::kNormal;
    pen_ = pen;
    pen_known_ = true;
}

void TerminalOutput::UseCharset(bool line_drawing) {
    if (!caps_.line_drawing_used) return;
    const Charset wanted = line_drawing ? Charset::kLineDrawing : Charset::kNormal;
    if (charset_ == wanted) return;
    AppendCapability(out_, line_drawing ? caps_.smacs : caps_.rmacs);
    charset_ = wanted;
}

void TerminalOutput::UseLink(std::uint8_t link) {
    CloseLink();
    if (link == 0) return;
    out_ += OpenHyperlink(links_->Address(link));
    link_ = link;
}

void TerminalOutput::CloseLink() {
    if (link_ == 0) return;
    out_ += kCloseHyperlink;
    link_ = 0;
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
// scroll region is not written: that would scroll. `kCluster`: the glyph is
// a code of the clusters.
template <bool kCluster>
inline bool TerminalOutput::PutInColumn(const Look& look) {
    const bool last_column = cursor_.col == cols_ - 1;
    if (last_column && WrapWouldScroll()) return false;
    // Most cells are written in the pen as it is.
    if (!pen_known_ || look.fore != pen_.fore || look.back != pen_.back ||
        (look.attrs & kPenAttrs) != pen_.attrs)
        UsePen(PenFor(look));
    UseCharset(look.attrs & kLookLineDrawing);
    if (look.link != link_) UseLink(look.link);
    if constexpr (kCluster)
        out_ += clusters_->Cluster(look.ch);
    else
        AppendGlyph(look);
    if (!last_column)
        ++cursor_.col;
    else
        PastLastColumn();
    return true;
}

bool TerminalOutput::Put(const Look& look) {
    if (look.attrs & (kLookWide | kLookTail | kLookCluster)) return PutCluster(look);
    return PutInColumn<false>(look);
}

// Where the cursor is after a glyph in the last column.
void TerminalOutput::PastLastColumn() {
    if (caps_.wraps_at_once) {
        ++cursor_.row;
        cursor_.col = 0;
    } else {
        cursor_.col = -1;
    }
}

bool TerminalOutput::WrapWouldScroll() const {
    return caps_.wraps_at_once && (!cursor_.region_known || cursor_.row == cursor_.region_bottom ||
                                   cursor_.row == cursor_.rows - 1);
}

// A wide glyph is written as a narrow one, the cursor then two columns on;
// its tail is never written. Terminals differ on the width of some clusters
// of several characters (an emoji asked for by a variation selector, a
// flag): the second column gets a blank first, the cluster then takes one
// column or two, and where the cursor stands after it is not known.
bool TerminalOutput::PutCluster(const Look& look) {
    if (look.attrs & kLookTail) return false;
    const bool code = look.attrs & kLookCluster;
    if (!(look.attrs & kLookWide)) return code ? PutInColumn<true>(look) : PutInColumn<false>(look);
    const int row = cursor_.row, col = cursor_.col;
    Look narrow = look;
    narrow.attrs &= static_cast<std::uint8_t>(~(kLookWide | kLookCluster));
    if (code) {
        Look blank = narrow;
        blank.ch = U' ';
        MoveTo(row, col + 1);
        if (!PutInColumn<false>(blank)) return false;
        MoveTo(row, col);
    } else if (col + 2 == cols_ && WrapWouldScroll()) {
        return false;  // as for a narrow one in the last column
    }
    if (!(code ? PutInColumn<true>(narrow) : PutInColumn<false>(narrow))) return false;
    if (code)
        cursor_.col = -1;
    else if (col + 2 < cols_)
        ++cursor_.col;
    else
        PastLastColumn();
    return true;
}

void TerminalOutput::PutPlain(const Look* looks, int count) {
    // Room for the longest form of each, cut back to what was written.
    constexpr std::size_t kMostBytes = 4;
    const std::size_t at = out_.size();
    out_.resize(at + static_cast<std::size_t>(count) * (utf8_ ? kMostBytes : 1));
    char* const start = out_.data() + at;
    char* bytes = start;
    for (int i = 0; i < count; ++i) {
        if (utf8_)
            bytes += text::WriteUtf8(bytes, looks[i].ch);
        else
            *bytes++ = static_cast<char>(looks[i].ch);
    }
    out_.resize(at + static_cast<std::size_t>(bytes - start));
    cursor_.col += count;
}

int TerminalOutput::PlainPutCost(const Look& look) const {
    if (look.attrs & (kLookWide | kLookTail | kLookCluster) || look.link != link_) return -1;
    const Look pen = PenFor(look);
    if (!(pen_known_ && pen == pen_) && !ChangeTo(pen).bytes.empty()) return -1;
    const bool line_drawing = look.attrs & kLookLineDrawing;
    if (caps_.line_drawing_used &&
        charset_ != (line_drawing ? Charset::kLineDrawing : Charset::kNormal))
        return -1;
    if (!utf8_ || line_drawing) return 1;
    return text::Utf8Bytes(look.ch);
}

void TerminalOutput::Text(std::string_view text) {
    CloseLink();
    UseCharset(false);
    out_ += text;
    cursor_.col = -1;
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
    if (caps_.back_colour_erase) {
        blank.fore = pen_.fore;
        blank.back = pen_.back;
    }
    return blank;
}

void TerminalOutput::ClearScreen() {
    CloseLink();
    AppendCapability(out_, caps_.clear);
    cursor_.row = cursor_.col = 0;
}

int TerminalOutput::EraseCost(int col, int count) const {
    if (caps_.el && col + count == cols_)
        return static_cast<int>(ExpandCapability(caps_.el).size());
    if (caps_.ech) return static_cast<int>(FilledCapability(caps_.ech, count).size());
    return -1;
}

void TerminalOutput::Erase(int count) {
    CloseLink();
    if (caps_.el && cursor_.col + count == cols_) {
        AppendCapability(out_, caps_.el);
    } else {
        out_ += FilledCapability(caps_.ech, count);
    }
}

// Setting the region sends the cursor home.
void TerminalOutput::Scroll(int top, int bottom, int count) {
    CloseLink();
    if (!cursor_.region_known || cursor_.region_top != top || cursor_.region_bottom != bottom) {
        out_ += FilledCapability(caps_.csr, top, bottom);
        cursor_.region_known = true;
        cursor_.region_top = top;
        cursor_.region_bottom = bottom;
        cursor_.row = cursor_.col = -1;
    }
    MoveTo(count > 0 ? bottom : top, kAnyColumn);
    AppendRepeated(out_, count > 0 ? caps_.ind : caps_.ri, std::abs(count));
}

void TerminalOutput::WholeRegion() {
    CloseLink();
    if (!caps_.csr || (cursor_.region_known && cursor_.region_top == 0 &&
                       cursor_.region_bottom == cursor_.rows - 1))
        return;
    out_ += FilledCapability(caps_.csr, 0, cursor_.rows - 1);
    cursor_.region_known = true;
    cursor_.region_top = 0;
    cursor_.region_bottom = cursor_.rows - 1;
    cursor_.row = cursor_.col = -1;
}

// --- The screen and the way out.

void TerminalOutput::Bell() {
    AppendCapability(out_, caps_.bel ? caps_.bel : "\a");
}

// Characters are written over, never inserted, whatever the terminal was
// left in.
void TerminalOutput::EnterScreen() {
    AppendCapability(out_, caps_.smcup);
    AppendCapability(out_, caps_.rmir);
    if (caps_.line_drawing_used) AppendCapability(out_, caps_.enacs);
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
    AppendCapability(bytes, caps_.sgr0);
    if (caps_.line_drawing_used && !caps_.sgr0_resets_charset) AppendCapability(bytes, caps_.rmacs);
    bytes += FilledCapability(caps_.csr, 0, cursor_.rows - 1);
    bytes += FilledCapability(caps_.cup, cursor_.rows - 1, 0);
    AppendCapability(bytes, caps_.cnorm);
    AppendCapability(bytes, caps_.rmcup);
    if (window_controls_) {
        bytes += kWheelAsScroll;
        bytes += kPopTitle;
    }
    return bytes;
}

void TerminalOutput::LeaveScreen() {
    CloseLink();
    out_ += LeaveBytes();
    on_screen_ = false;
    Forget();
}

std::string TerminalOutput::RestoreSequence() const {
    std::string bytes(1, kCancel);
    if (links_) bytes += kCloseHyperlink;
    bytes += LeaveBytes();
    return bytes;
}

void TerminalOutput::Flush(int fd) {
    CloseLink();
    WriteAll(fd, out_);
    out_.clear();
}

}  // namespace tome::platform
