#include "platform/terminal/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/terminal/output.h"
#include "text/utf8.h"

namespace tome::platform {

namespace {

// Rewriting unchanged cells beats moving over them only for a few.
constexpr int kMaxRewrite = 8;

// What the move past an erased run of blanks costs, about: a short
// relative move.
constexpr int kMovePastErase = 4;

// No erase takes fewer bytes ("CSI K").
constexpr int kShortestErase = 3;

// A run of blanks no longer than this is written, never erased.
constexpr int kNeverErased = kMovePastErase + kShortestErase;

// Whether the four looks from `a` are those from `b`, word for word.
bool SameFour(const Look* a, const Look* b) {
    return ((a[0].Bits() ^ b[0].Bits()) | (a[1].Bits() ^ b[1].Bits()) |
            (a[2].Bits() ^ b[2].Bits()) | (a[3].Bits() ^ b[3].Bits())) == 0;
}

// The cells from the bare blank at `col` (up to `end`) to the last changed
// one of the bare blanks on its background that follow it.
int BlankRun(const Look* want, const Look* have, int col, int end) {
    int run = 1;
    for (int c = col + 1; c < end && IsBareBlank(want[c]) && want[c].back == want[col].back; ++c)
        if (!LookAlike(want[c], have[c])) run = c - col + 1;
    return run;
}

// Where the run of cells whose bytes are those of the last of `count`
// cells begins: four cells are compared in one word.
int RunAtEnd(const std::uint8_t* cells, int count) {
    std::uint16_t last;
    std::memcpy(&last, cells + (count - 1) * 2, sizeof last);
    const std::uint64_t four = 0x0001000100010001u * last;
    int start = count - 1;
    for (std::uint64_t word; start >= 4; start -= 4) {
        std::memcpy(&word, cells + (start - 4) * 2, sizeof word);
        if (word != four) break;
    }
    for (std::uint16_t cell; start > 0; --start) {
        std::memcpy(&cell, cells + (start - 1) * 2, sizeof cell);
        if (cell != last) break;
    }
    return start;
}

// Looks stored as words, which the compiler stores several at a time.
void FillLooks(Look* looks, int count, Look look) {
    const std::uint64_t word = look.Bits();
    for (int i = 0; i < count; ++i) std::memcpy(static_cast<void*>(looks + i), &word, sizeof word);
}

}  // namespace

TerminalScreen::TerminalScreen(int fd, ColourDepth depth, bool utf8) : fd_(fd) {
    rules_.depth = depth;
    rules_.utf8 = utf8;
}

std::unique_ptr<TerminalScreen> TerminalScreen::Start(const TerminfoSession& terminfo, int fd,
                                                      ColourDepth depth, bool utf8,
                                                      bool window_controls, bool hyperlinks,
                                                      std::string& error) {
    std::unique_ptr<TerminalScreen> screen(new TerminalScreen(fd, depth, utf8));
    if (tcgetattr(fd, &screen->original_modes_) != 0) {
        error = "the terminal's modes cannot be read";
        return nullptr;
    }
    screen->out_ = TerminalOutput::Open(terminfo, utf8, window_controls);
    screen->rules_.line_drawing = screen->out_->LineDrawing();
    screen->out_->UseClusters(screen->clusters_);
    screen->hyperlinks_ = hyperlinks;
    if (hyperlinks) screen->out_->UseLinks(screen->links_);
    screen->glyphs_ = GlyphsOf(screen->rules_);
    screen->SetKeyModes();
    screen->out_->EnterScreen();
    return screen;
}

TerminalScreen::~TerminalScreen() {
    if (out_) Leave();
}

// Output goes out as it is written: the line ends are ours to send.
void TerminalScreen::SetKeyModes() {
    key_modes_ = original_modes_;
    key_modes_.c_iflag &= ~(IXON | IXOFF | ISTRIP | INLCR | IGNCR | ICRNL);
    key_modes_.c_oflag &= ~OPOST;
    key_modes_.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    key_modes_.c_lflag |= ISIG;
    key_modes_.c_cflag = (key_modes_.c_cflag & ~CSIZE) | CS8;
    key_modes_.c_cc[VMIN] = 1;
    key_modes_.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSADRAIN, &key_modes_);
}

void TerminalScreen::Leave() {
    if (left_) return;
    out_->LeaveScreen();
    out_->Flush(fd_);
    tcsetattr(fd_, TCSADRAIN, &original_modes_);
    left_ = true;
}

void TerminalScreen::Resume() {
    if (!left_) return;
    left_ = false;
    tcsetattr(fd_, TCSADRAIN, &key_modes_);
    out_->EnterScreen();
    repaint_ = true;
}

void TerminalScreen::Reclaim() {
    tcsetattr(fd_, TCSADRAIN, &key_modes_);
    out_->Forget();
    repaint_ = true;
}

void TerminalScreen::KeysOnly() {
    tcsetattr(fd_, TCSADRAIN, &key_modes_);
}

void TerminalScreen::SetTitle(std::string_view title) {
    out_->SetTitle(title);
}

std::string TerminalScreen::RestoreSequence() const {
    return out_->RestoreSequence();
}

void TerminalScreen::Resize(int rows, int cols) {
    term_rows_ = rows;
    term_cols_ = cols;
    out_->Resize(rows, cols);
    repaint_ = true;
}

void TerminalScreen::Draw(const Display& display, const std::vector<ScrollEvent>& scrolls) {
    const int rows = display.Rows();
    const bool bright_backgrounds = display.BrightBackgrounds();
    notice_shown_ = false;
    if (rows != rows_ || display.Columns() != cols_) {
        rows_ = rows;
        cols_ = display.Columns();
        repaint_ = true;
    }
    if (bright_backgrounds != rules_.bright_backgrounds) {
        rules_.bright_backgrounds = bright_backgrounds;
        row_drawn_.assign(row_drawn_.size(), 0);
    }
    // The links' codes are given out afresh with a repaint; a screen with
    // more addresses than codes fills them again at once, and keeps the
    // rest without links rather than repaint at every draw.
    if (links_.UsedUp() && !links_full_on_repaint_) repaint_ = true;
    const bool repainted = repaint_;
    if (repainted) Repaint(display);
    // A screen without clusters, and none shown, takes the road of bytes alone.
    with_clusters_ = rules_.utf8 && (display.HasGlyphs() || cluster_rows_ > 0);
    compare_all_ = repainted;
    erased_rows_ = repainted;
    if (!repainted && !scrolls.empty()) {
        DrawBesideScrolls(scrolls, display);
        for (const ScrollEvent& scroll : scrolls)
            if (!ApplyScroll(scroll, display)) compare_all_ = true;
    }
    for (int row = 0; row < rows_; ++row) DrawChangedRow(row, display);
    erased_rows_ = false;
    if (repainted) links_full_on_repaint_ = links_.UsedUp();
}

// Each pen change costs bytes. Where the first scroll needs another pen than
// the terminal has, the rows the scrolls leave alone are drawn before them,
// in the pen as it is; else after them, in the pen the scrolls leave. A
// one-line move then changes pens once, not twice.
void TerminalScreen::DrawBesideScrolls(const std::vector<ScrollEvent>& scrolls,
                                       const Display& display) {
    if (!out_->ErasesInPen()) return;
    const Look fill = FillFor(scrolls.front(), display);
    if (out_->FillPenCost(fill.fore, fill.back) == 0) return;
    std::array<bool, kMaxScreenRows> scrolled{};
    for (const ScrollEvent& scroll : scrolls)
        for (int row = scroll.top - 1; row < scroll.bottom; ++row)
            scrolled[static_cast<std::size_t>(row)] = true;
    for (int row = 0; row < rows_; ++row)
        if (!scrolled[static_cast<std::size_t>(row)]) DrawChangedRow(row, display);
}

// The colours the rows a scroll uncovers are filled with: those the first
// of them has at its end, where the terminal fills them with the pen's and
// has no columns beside the screen's; else the default ones.
Look TerminalScreen::FillFor(const ScrollEvent& scroll, const Display& display) const {
    if (term_cols_ != cols_) return Look{};
    const int height = scroll.bottom - scroll.top + 1;
    const int count = std::min(std::abs(scroll.lines), height);
    const int uncovered = scroll.lines > 0 ? scroll.bottom - count : scroll.top - 1;
    const std::uint8_t* last = display.RowCells(uncovered + 1) + RowBytes() - 2;
    return LookOf(last[0], last[1], rules_);
}

// Clears the terminal, in the colours most blanks of the screen have where
// the screen covers the terminal exactly: those blanks are then drawn.
void TerminalScreen::Repaint(const Display& display) {
    const Look fill = term_rows_ == rows_ && term_cols_ == cols_ && out_->ErasesInPen()
                          ? CommonBlank(display)
                          : Look{};
    out_->UseFillPen(fill.fore, fill.back);
    out_->WholeRegion();
    out_->ClearScreen();
    slots_.resize(static_cast<std::size_t>(rows_));
    for (std::size_t row = 0; row < slots_.size(); ++row) slots_[row] = row;
    shown_.assign(static_cast<std::size_t>(rows_) * cols_, out_->Erased());
    want_.resize(static_cast<std::size_t>(cols_));
    // A row's cells there are read only once the row is drawn: they need
    // no clearing.
    if (const std::size_t bytes = static_cast<std::size_t>(rows_) * RowBytes();
        drawn_size_ < bytes) {
        drawn_ = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
        drawn_size_ = bytes;
    }
    drawn_stamps_.assign(static_cast<std::size_t>(rows_), 0);
    row_drawn_.assign(static_cast<std::size_t>(rows_), 0);
    row_clusters_.assign(static_cast<std::size_t>(rows_), 0);
    cluster_rows_ = 0;
    clusters_.Clear();
    links_.Clear();
    repaint_ = false;
}

// The colours of most bare blanks on the screen.
Look TerminalScreen::CommonBlank(const Display& display) const {
    // By foreground and background, each the default colour or one of 16.
    int counts[17][17] = {};
    CellLooks looks(rules_, glyphs_);
    auto count = [&](std::uint8_t code, std::uint8_t attr, int cells_of_it) {
        const Look look = looks.Of(code, attr);
        if (IsBareBlank(look)) counts[look.fore + 1][look.back + 1] += cells_of_it;
    };
    if (rules_.depth == ColourDepth::kMonochrome) {
        // An attribute may hide the glyph: each cell is looked at.
        for (int row = 1; row <= rows_; ++row) {
            const std::uint8_t* cells = display.RowCells(row);
            for (int i = 0; i < cols_; ++i) count(cells[i * 2], cells[i * 2 + 1], 1);
        }
    } else {
        // Every glyph shows: the cells whose glyph is a blank, by attribute,
        // counted a run of one attribute at a time (four cells a step while
        // all four have it) and added once for the run. Four spaces in a
        // row, the most of a wide screen, are one comparison.
        int blanks[256] = {};
        // Whether each code's glyph is a blank, as a count to add.
        std::array<std::uint8_t, 256> blank_code;
        for (int code = 0; code < 256; ++code)
            blank_code[static_cast<std::size_t>(code)] =
                glyphs_.Char(static_cast<std::uint8_t>(code)) == U' ';
        auto blank = [&blank_code](std::uint64_t code) { return blank_code[code & 0xFF]; };
        const bool space_is_blank = blank(' ');
        for (int row = 1; row <= rows_; ++row) {
            const std::uint8_t* cells = display.RowCells(row);
            for (int i = 0; i < cols_;) {
                const std::uint8_t attr = cells[i * 2 + 1];
                const std::uint64_t attrs = 0x0100010001000100u * attr;
                const std::uint64_t spaces = attrs | 0x0020002000200020u;
                int in_run = 0;
                for (; i + 4 <= cols_; i += 4) {
                    std::uint64_t four;
                    std::memcpy(&four, cells + i * 2, sizeof four);
                    if constexpr (std::endian::native == std::endian::big)
                        four = __builtin_bswap64(four);
                    if (four == spaces && space_is_blank) {
                        in_run += 4;
                        continue;
                    }
                    if (((four ^ attrs) & 0xFF00FF00FF00FF00u) != 0) break;
                    in_run +=
                        blank(four) + blank(four >> 16) + blank(four >> 32) + blank(four >> 48);
                }
                for (; i < cols_ && cells[i * 2 + 1] == attr; ++i) in_run += blank(cells[i * 2]);
                blanks[attr] += in_run;
            }
        }
        for (int attr = 0; attr < 256; ++attr)
            if (blanks[attr] > 0) count(' ', static_cast<std::uint8_t>(attr), blanks[attr]);
    }
    Look blank;
    int most = 0;
    for (int fore = 0; fore < 17; ++fore)
        for (int back = 0; back < 17; ++back)
            if (counts[fore][back] > most) {
                most = counts[fore][back];
                blank.fore = static_cast<TerminalColour>(fore - 1);
                blank.back = static_cast<TerminalColour>(back - 1);
            }
    return blank;
}

// A scroll of whole rows reaches the terminal as its own scroll. A scroll
// of part of the rows' width reaches it as changed cells: false then, as
// the rows it moved differ from the terminal's, marked or not.
bool TerminalScreen::ApplyScroll(const ScrollEvent& scroll, const Display& display) {
    if (scroll.left != 1 || scroll.right != cols_ || !out_->CanScroll()) return false;
    const int top = scroll.top - 1, bottom = scroll.bottom - 1, height = bottom - top + 1;
    const int count = std::min(std::abs(scroll.lines), height);
    if (count == 0 || count == height) return true;
    // Some terminals fill with the pen's attributes too, whatever their
    // description says: the pen has none while they fill.
    const Look fill = out_->ErasesInPen() ? FillFor(scroll, display) : out_->Pen();
    out_->UseFillPen(fill.fore, fill.back);
    out_->Scroll(top, bottom, scroll.lines > 0 ? count : -count);
    RotateRows(top, bottom, scroll.lines > 0 ? count : -count);
    const int uncovered = scroll.lines > 0 ? bottom - count + 1 : top;
    for (int row = uncovered; row < uncovered + count; ++row) {
        FillLooks(Shown(row), cols_, out_->Erased());
        row_drawn_[Slot(row)] = 0;
        cluster_rows_ -= row_clusters_[Slot(row)];
        row_clusters_[Slot(row)] = 0;
    }
    return true;
}

// The picture's rows top..bottom move up by `lines`, or down where it is
// negative; the rows they uncover take the slots of the rows moved out.
void TerminalScreen::RotateRows(int top, int bottom, int lines) {
    const auto first = slots_.begin() + top, last = slots_.begin() + bottom + 1;
    std::rotate(first, lines > 0 ? first + lines : last + lines, last);
}

namespace {

// The first and the last cell in which two rows of cells differ; first
// past last where none does.
struct CellSpan {
    int first, last;
};
CellSpan ChangedCells(const std::uint8_t* a, const std::uint8_t* b, int columns) {
    // Four cells are compared in one word.
    constexpr int kFour = 4;
    auto same_four = [a, b](int col) {
        std::uint64_t x, y;
        std::memcpy(&x, a + col * 2, sizeof x);
        std::memcpy(&y, b + col * 2, sizeof y);
        return x == y;
    };
    auto same_one = [a, b](int col) {
        return a[col * 2] == b[col * 2] && a[col * 2 + 1] == b[col * 2 + 1];
    };
    int first = 0;
    while (first + kFour <= columns && same_four(first)) first += kFour;
    while (first < columns && same_one(first)) ++first;
    if (first == columns) return {columns, columns - 1};
    int last = columns - 1;
    while (last - kFour >= first && same_four(last - kFour + 1)) last -= kFour;
    while (same_one(last)) --last;
    return {first, last};
}

// The first of cells first..last whose looks differ (LookAlike), last + 1
// where none does. Most of a row's cells are their word on both sides: four
// of them are passed at once, and only a pair of words that differ is
// weighed.
int FirstUnlike(const Look* want, const Look* have, int first, int last) {
    for (;; ++first) {
        while (first + 3 <= last && SameFour(want + first, have + first)) first += 4;
        while (first <= last && want[first] == have[first]) ++first;
        if (first > last || !LookAlike(want[first], have[first])) return first;
    }
}

// The same from the other end: the last of cells first..last whose looks
// differ, first - 1 where none does.
int LastUnlike(const Look* want, const Look* have, int first, int last) {
    for (;; --last) {
        while (last - 3 >= first && SameFour(want + last - 3, have + last - 3)) last -= 4;
        while (last >= first && want[last] == have[last]) --last;
        if (last < first || !LookAlike(want[last], have[last])) return last;
    }
}

// Whether any of the looks is a wide glyph or a tail, the words taken
// together.
bool AnyWide(const Look* looks, int count) {
    constexpr std::uint64_t kWideBits = Look{0, kLookWide | kLookTail, 0, 0}.Bits();
    std::uint64_t all = 0;
    for (int i = 0; i < count; ++i) all |= looks[i].Bits();
    return (all & kWideBits) != 0;
}

// Writing over one half of a wide glyph blanks the other on the terminal:
// where that half is not written anyway, what it shows is not known. Where
// the terminal shows no wide glyph, nothing is broken: a tail wanted there
// comes with its wide glyph, which differs from what is shown and is
// written.
void ForgetBrokenHalves(const Look* want, Look* have, int columns) {
    if (!AnyWide(have, columns)) return;
    for (int col = 0; col < columns; ++col) {
        // Only a wide glyph or a tail, wanted or shown, breaks anything.
        if (!((want[col].attrs | have[col].attrs) & (kLookWide | kLookTail))) continue;
        if (LookAlike(want[col], have[col])) continue;
        if (((have[col].attrs | want[col].attrs) & kLookTail) && col > 0)
            have[col - 1] = kUnknownLook;
        if (col + 1 == columns) break;
        if (have[col].attrs & kLookWide)
            have[col + 1] = kUnknownLook;
        else if ((want[col].attrs & kLookWide) && (have[col + 1].attrs & kLookWide) &&
                 col + 2 < columns)
            have[col + 2] = kUnknownLook;
    }
}

}  // namespace

// The glyphs of the row's cells that show clusters: a wide one's second
// cell is its tail, in the same colours.
void TerminalScreen::AddClusters(int row, const Display& display, Look* want) {
    const Glyph* glyphs = display.RowGlyphs(row + 1);
    const std::uint8_t* cells = display.RowCells(row + 1);
    const int cols = cols_;  // the looks written would make the compiler read it again
    for (int col = 0; col < cols; ++col) {
        const Glyph* glyph = &glyphs[col];
        if (glyph->kind == GlyphKind::kNone) continue;
        if (glyph->kind == GlyphKind::kTail) {
            if (col == 0 || !(want[col - 1].attrs & kLookWide)) continue;
            want[col] = want[col - 1];
            want[col].ch = 0;
            want[col].attrs = static_cast<std::uint8_t>(
                (want[col].attrs & ~(kLookWide | kLookCluster)) | kLookTail);
            continue;
        }
        const std::uint8_t attr = cells[col * 2 + 1];
        if (rules_.depth == ColourDepth::kMonochrome && (attr & 0x77) == 0) continue;  // hidden
        want[col].ch =
            glyph->Joined() ? clusters_.CodeOf(display.JoinedCluster(*glyph)) : glyph->ch;
        if (ClusterCodes::IsCode(want[col].ch)) want[col].attrs |= kLookCluster;
        if (glyph->kind == GlyphKind::kWide) want[col].attrs |= kLookWide;
    }
}

// The links of the row's cells, each a code of its address.
void TerminalScreen::AddLinks(int row, const Display& display, Look* want) {
    for (int col = 0; col < cols_; ++col)
        if (const std::string_view address = display.LinkAt(col + 1, row + 1); !address.empty())
            want[col].link = links_.CodeOf(address);
}

// A row the display has not changed since the last Draw, drawn then and
// moved since only as the display moved it, shows what it holds.
void TerminalScreen::DrawChangedRow(int row, const Display& display) {
    if (compare_all_ || !row_drawn_[Slot(row)] || display.RowChanged(row + 1))
        DrawRow(row, display);
}

void TerminalScreen::DrawRow(int row, const Display& display) {
    if (with_clusters_)
        DrawRowOf<true>(row, display);
    else
        DrawRowOf<false>(row, display);
}

// Writes the cells of a row whose look differs from the terminal's, the
// blanks at its end by erasing them where that is shorter.
template <bool kClusters>
void TerminalScreen::DrawRowOf(int row, const Display& display) {
    const std::uint8_t* cells = display.RowCells(row + 1);
    std::uint8_t* drawn = Drawn(row);
    const bool clusters = kClusters && display.RowHasGlyphs(row + 1);
    const bool links = hyperlinks_ && display.RowHasLinks(row + 1);
    const std::uint64_t stamp = display.GlyphStamp(row + 1);
    int first = 0, last = cols_ - 1;
    if (row_drawn_[Slot(row)] && !links && drawn_stamps_[Slot(row)] == stamp) {
        const CellSpan changed = ChangedCells(drawn, cells, cols_);
        if (changed.first > changed.last) return;
        // Cells whose bytes did not change show what they hold, unless a
        // cluster beside them may have spoilt them.
        if (!(kClusters && (clusters || row_clusters_[Slot(row)]))) {
            first = changed.first;
            last = changed.last;
        }
    }
    // Each look is made in place: a row of default looks first would be
    // written twice. The cells that end the row as its last cell does (the
    // blanks after the text of a wide screen) take that cell's look.
    Look* const want = want_.data();
    CellLooks looks(rules_, glyphs_);
    const int tail = RunAtEnd(cells, cols_);
    looks.Row(cells, tail, want);
    FillLooks(want + tail, cols_ - tail, looks.Of(cells[tail * 2], cells[tail * 2 + 1]));
    Look* have = Shown(row);
    if constexpr (kClusters) {
        if (clusters) AddClusters(row, display, want);
        if (clusters || row_clusters_[Slot(row)]) ForgetBrokenHalves(want, have, cols_);
    }
    if (links) AddLinks(row, display, want);
    // The last column is the one a put may leave unwritten (where the
    // terminal would scroll): it is tried again whenever the row changes.
    if (!LookAlike(want[cols_ - 1], have[cols_ - 1])) last = cols_ - 1;
    // After a clear every cell shows erased: where the run at the row's end
    // shows alike, none of its cells is looked at.
    if (erased_rows_ && !links && !clusters && LookAlike(want[tail], have[tail])) last = tail - 1;
    first = FirstUnlike(want, have, first, last);
    last = LastUnlike(want, have, first, last);
    const int erase_from = first <= last ? TrailingErase(row, want, first, last) : cols_;
    for (int col = first; col <= last && col < erase_from; ++col) {
        if (LookAlike(want[col], have[col])) continue;
        if (out_->Row() != row || out_->Column() != col) MoveAlong(row, col, want, have);
        if (const int run =
                IsBareBlank(want[col]) ? BlankRunToErase(want, have, col, erase_from) : 0) {
            out_->UseFillPen(out_->Pen().fore, want[col].back);
            out_->Erase(run);
            FillLooks(have + col, run, out_->Erased());
            col += run - 1;
        } else if (out_->Put(want[col])) {
            have[col] = want[col];
            if (kClusters && (want[col].attrs & kLookWide)) {
                have[col + 1] = want[col + 1];
                ++col;
                continue;
            }
            // The cells after it that this loop would put one by one in the
            // same pen go out in one go.
            if (const int run = PlainRun(col + 1, std::min(last + 1, erase_from), want, have)) {
                out_->PutPlain(want + col + 1, run);
                std::copy_n(want + col + 1, run, have + col + 1);
                col += run;
            }
        }
    }
    if (erase_from < cols_) {
        out_->MoveTo(row, erase_from);
        out_->UseFillPen(out_->Pen().fore, want[cols_ - 1].back);
        out_->Erase(cols_ - erase_from);
        FillLooks(have + erase_from, cols_ - erase_from, out_->Erased());
    }
    std::memcpy(drawn, cells, RowBytes());
    drawn_stamps_[Slot(row)] = stamp;
    // A row with links is more than its bytes and its clusters: it is
    // compared look by look each time.
    row_drawn_[Slot(row)] = !links;
    if constexpr (kClusters) {
        cluster_rows_ += clusters - row_clusters_[Slot(row)];
        row_clusters_[Slot(row)] = clusters;
    }
}

// How many cells from `start` (up to `end`) the row loop would write one
// after another with plain puts, the cursor at `start`: changed cells that
// need no erase, and the unchanged ones between them that it rewrites to get
// past them because that is shorter than any move. It stops short of
// anything that it weighs otherwise, which it is then left to weigh.
int TerminalScreen::PlainRun(int start, int end, const Look* want, const Look* have) const {
    const int stop = std::min(end, out_->LastPlainColumn() + 1);
    const TerminalOutput::PlainCells plain = out_->Plain();
    int col = start;
    while (col < stop) {
        // A changed cell of any character goes out as Put would write it,
        // a blank among them too where too few follow it to be erased; an
        // unchanged one is rewritten only where it takes one byte.
        if (!LookAlike(want[col], have[col])) {
            if (!plain.Writes(want[col])) break;
            if (IsBareBlank(want[col]) && BlankRun(want, have, col, end) > kNeverErased) break;
            ++col;
            continue;
        }
        if (!plain.Of(want[col])) break;
        int next = col + 1;
        while (next < end && LookAlike(want[next], have[next])) ++next;
        const int gap = next - col;
        if (next >= end || gap >= out_->LeastMoveRight() || gap > kMaxRewrite) break;
        for (int c = col + 1; c < next; ++c)
            if (!plain.Of(want[c])) return col - start;
        col = next;
    }
    return col - start;
}

// Where to erase the rest of the row from, when its end is a run of bare
// blanks on one background and erasing them is shorter than writing the
// ones that changed; else past the end. With nothing to write before them,
// the erase starts where in the run the cursor gets to most cheaply.
int TerminalScreen::TrailingErase(int row, const Look* want, int first, int last) const {
    const Look& end = want[cols_ - 1];
    if (!IsBareBlank(end)) return cols_;
    if (!out_->ErasesInPen() && end.back != kDefaultColour) return cols_;
    // Where the last changed cell is not among the blanks at the end, none
    // of them changed: nothing to erase.
    if (!IsBareBlank(want[last]) || want[last].back != end.back) return cols_;
    // The blanks in front of the last, those that are its word four at a time.
    const Look ends[4] = {end, end, end, end};
    int run = cols_ - 1;
    for (;; --run) {
        while (run >= 4 && SameFour(want + run - 4, ends)) run -= 4;
        if (run == 0 || !IsBareBlank(want[run - 1]) || want[run - 1].back != end.back) break;
    }
    const int changed = std::max(run, first);
    if (last < changed) return cols_;
    const int from =
        run < first && out_->MoveCost(row, run) < out_->MoveCost(row, first) ? run : changed;
    int cost = out_->EraseCost(from, cols_ - from);
    if (cost < 0) return cols_;
    cost += out_->FillPenCost(out_->Pen().fore, end.back);
    return cost < last - changed + 1 ? from : cols_;
}

// The length of the run of bare blanks on one background from `col` (up to
// `end`) to erase rather than write, up to its last changed cell; 0 where
// writing them is shorter, counting the move past the run that erasing
// needs.
int TerminalScreen::BlankRunToErase(const Look* want, const Look* have, int col, int end) const {
    const Look& blank = want[col];
    if (!IsBareBlank(blank)) return 0;
    if (!out_->ErasesInPen() && blank.back != kDefaultColour) return 0;
    const int run = BlankRun(want, have, col, end);
    if (run <= kNeverErased) return 0;
    int cost = out_->EraseCost(col, run);
    if (cost < 0) return 0;
    cost += out_->FillPenCost(out_->Pen().fore, blank.back) + kMovePastErase;
    return cost < run ? run : 0;
}

// Takes the cursor to a cell of a row: by writing the unchanged cells
// before it again, from where the cursor is or from the row's start, where
// that is shorter than a move.
void TerminalScreen::MoveAlong(int row, int col, const Look* want, Look* have) {
    if (out_->Row() == row && out_->Column() == col) return;
    const int here = out_->Row() == row && out_->Column() < col ? out_->Column() : -1;
    const int from_here = here >= 0 ? RewriteCost(want, here, col) : -1;
    int from = -1;
    if (from_here >= 0 && from_here < out_->LeastMoveRight()) {
        // Fewer bytes than any move: neither a move nor rewriting from the
        // row's start (which writes these cells too) can beat it.
        from = here;
    } else if (const int from_start = RewriteCost(want, 0, col);
               from_here >= 0 || from_start >= 0) {
        int best = out_->MoveCost(row, col);
        if (from_here >= 0 && from_here < best) {
            from = here;
            best = from_here;
        }
        if (from_start >= 0 && out_->MoveCost(row, 0) + from_start < best) from = 0;
    }
    if (from < 0) {
        out_->MoveTo(row, col);
        return;
    }
    out_->MoveTo(row, from);
    for (int c = from; c < col; ++c)
        if (out_->Put(want[c])) have[c] = want[c];
}

// The bytes that write cells start..col-1 as they are, in the pen as it
// is; -1 when they need another pen or are too many to pay.
int TerminalScreen::RewriteCost(const Look* want, int start, int col) const {
    if (col - start > kMaxRewrite) return -1;
    const TerminalOutput::PlainCells plain = out_->Plain();
    int bytes = 0;
    for (int c = start; c < col; ++c) {
        const int cost = plain.Of(want[c]) ? 1 : out_->PlainPutCost(want[c]);
        if (cost < 0) return -1;
        bytes += cost;
    }
    return bytes;
}

void TerminalScreen::ShowNotice(const std::vector<std::string>& lines) {
    out_->UseFillPen(kDefaultColour, kDefaultColour);
    out_->ClearScreen();
    const int top = std::max(0, (term_rows_ - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < term_rows_; ++i) {
        if (lines[i].empty()) continue;
        out_->MoveTo(top + static_cast<int>(i),
                     std::max(0, (term_cols_ - text::Utf8Length(lines[i])) / 2));
        out_->Text(lines[i]);
    }
    repaint_ = true;
    notice_shown_ = true;
}

void TerminalScreen::PlaceCursor(int col, int row, bool visible) {
    cursor_col_ = col;
    cursor_row_ = row;
    cursor_visible_ = visible;
}

void TerminalScreen::Update() {
    if (cursor_visible_) out_->MoveTo(cursor_row_ - 1, cursor_col_ - 1);
    out_->ShowCursor(cursor_visible_);
    out_->Flush(fd_);
}

void TerminalScreen::Bell() {
    out_->Bell();
    out_->Flush(fd_);
}

}  // namespace tome::platform
