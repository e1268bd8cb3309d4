#include "platform/display.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace tome::platform {

namespace {

constexpr std::uint8_t kBlankAttr = 0x07;
constexpr std::uint8_t kBell = 7, kBackspace = 8, kLineFeed = 10, kCarriageReturn = 13;

// Mode-control register values: colour text, with and without blinking.
constexpr std::uint8_t kModeControlBlinkBit = 0x20;

int ClampRows(int rows) {
    return std::clamp(rows, 1, kMaxScreenRows);
}

// Blank cells (7 on 0) put at the end of the video memory until it holds
// `size` bytes.
void AddBlankCells(std::vector<std::uint8_t>& video, std::size_t size) {
    const std::size_t from = video.size();
    if (from + 2 > size) return;
    video.resize(size);
    std::uint8_t* const blanks = video.data() + from;
    blanks[0] = ' ';
    blanks[1] = kBlankAttr;
    // The cells made so far, copied after themselves.
    for (std::size_t made = 2; from + made < size;) {
        const std::size_t more = std::min(made, size - from - made);
        std::memcpy(blanks + made, blanks, more);
        made += more;
    }
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

bool WellFormed(std::string_view utf8) {
    for (std::size_t at = 0; at < utf8.size();) {
        const text::Utf8Char next = text::DecodeUtf8Char(utf8.substr(at));
        if (next.status != text::Utf8Char::kGood) return false;
        at += next.length;
    }
    return true;
}

// A plane beside the bytes (glyphs, links) follows them in a scroll: rows
// top..bottom, columns x1..x2, content up by `lines` (down when negative);
// rows uncovered hold nothing. `cell(col, row)` is the plane's cell.
template <typename CellOf>
void MovePlaneRows(CellOf cell, int top, int bottom, int x1, int x2, int lines) {
    using Cell = std::remove_reference_t<decltype(cell(1, 1))>;
    const int n = std::abs(lines);
    auto move_row = [&](int to, int from) {
        for (int col = x1; col <= x2; ++col) cell(col, to) = std::move(cell(col, from));
    };
    auto clear_row = [&](int row) {
        for (int col = x1; col <= x2; ++col) cell(col, row) = Cell{};
    };
    if (lines > 0) {
        for (int row = top; row + n <= bottom; ++row) move_row(row, row + n);
        for (int row = std::max(top, bottom - n + 1); row <= bottom; ++row) clear_row(row);
    } else {
        for (int row = bottom; row - n >= top; --row) move_row(row, row - n);
        for (int row = top; row < std::min(top + n, bottom + 1); ++row) clear_row(row);
    }
}

// Rotates first..last so that `middle` comes first: the shorter part is held
// aside while the other moves. A scroll moves its rows by a few, and this
// takes less code than the general rotation's cycles.
template <typename T>
[[gnu::always_inline]] inline void RotateRows(T* first, T* middle, T* last) {
    static_assert(std::is_trivially_copyable_v<T>);
    const std::size_t front = static_cast<std::size_t>(middle - first),
                      back = static_cast<std::size_t>(last - middle);
    std::array<T, kMaxScreenRows> held;
    if (front <= back) {
        std::memcpy(held.data(), first, front * sizeof(T));
        std::memmove(first, middle, back * sizeof(T));
        std::memcpy(first + back, held.data(), front * sizeof(T));
    } else {
        std::memcpy(held.data(), middle, back * sizeof(T));
        std::memmove(first + back, first, front * sizeof(T));
        std::memcpy(first, held.data(), back * sizeof(T));
    }
}

}  // namespace

// The code page 437 byte that is the same character, where one is; and the bytes
// that stand in for it as the base of a cluster in one or two cells: its
// code page 437 form or fold, padded with a blank.
inline Display::Cp437Forms Display::FormsOf(char32_t ch) {
    if (forms_.empty()) forms_.resize(std::size_t{1} << kKeptFormBits);
    // Fibonacci hashing: the characters of a script, close together, spread
    // over the whole store.
    Cp437Forms& forms = forms_[(ch * 2654435761u) >> (32 - kKeptFormBits)];
    if (forms.ch == ch) return forms;
    return LearnForms(forms, ch);
}

Display::Cp437Forms Display::LearnForms(Cp437Forms& forms, char32_t ch) {
    forms.ch = ch;
    // A code may stand for several characters ("ß" and "β"): it is the
    // character's exact form only where it reads back as the character.
    const text::Cp437Place place = text::PlaceInCp437(ch);
    const std::string_view codes = place.codes;
    const auto code = codes.empty() ? std::uint8_t{0} : static_cast<std::uint8_t>(codes[0]);
    forms.has_exact = place.fit == text::Cp437Place::kExact && text::Cp437ToUnicode(code) == ch;
    forms.exact = forms.has_exact ? code : 0;
    forms.stand_in[0] =
        codes.empty() ? text::kReplacementCode : static_cast<std::uint8_t>(codes[0]);
    forms.stand_in[1] = codes.size() > 1 ? static_cast<std::uint8_t>(codes[1]) : ' ';
    return forms;
}

Display::Display(int rows, Adapter adapter, DisplayAdapter& host, int terminal_columns)
    : host_(host),
      rows_(ClampRows(rows)),
      terminal_columns_(terminal_columns),
      adapter_(adapter),
      video_mode_(adapter == Adapter::kMda ? kModeMonoText : kModeColourText) {
    AddBlankCells(video_, static_cast<std::size_t>(rows_) * RowBytes());
    PlaceRowsInOrder();
    changed_rows_.assign(static_cast<std::size_t>(rows_), 1);
    window_ = TextWindow{1, 1, columns_, rows_};
    if (adapter == Adapter::kMda) {
        cursor_start_ = 12;
        cursor_end_ = 13;
    }
}

Display::~Display() = default;

std::uint8_t Display::CharAt(int col, int row) const {
    if (col < 1 || col > columns_ || row < 1 || row > rows_) return 0;
    return CellBytes(CellIndex(col, row))[0];
}

std::uint8_t Display::AttrAt(int col, int row) const {
    if (col < 1 || col > columns_ || row < 1 || row > rows_) return 0;
    return CellBytes(CellIndex(col, row))[1];
}

std::uint8_t* Display::BytesRun(std::size_t offset, std::size_t count) {
    if (count == 0) return video_.data();  // nothing is written through it
    const std::size_t first = offset / RowBytes(), last = (offset + count - 1) / RowBytes();
    for (std::size_t row = first; row < last; ++row)
        if (row_places_[row + 1] != row_places_[row] + 1) return nullptr;
    return ByteAt(offset);
}

std::uint8_t* Display::RowsInOrder() const {
    if (rows_moved_) {
        std::vector<std::uint8_t> video(video_.size());
        for (std::size_t row = 0; row < row_places_.size(); ++row)
            std::memcpy(video.data() + row * RowBytes(), RowStart(row), RowBytes());
        video_.swap(video);
        PlaceRowsInOrder();
    }
    return video_.data();
}

void Display::PlaceRowsInOrder() const {
    row_places_.resize(static_cast<std::size_t>(rows_));
    for (std::size_t row = 0; row < row_places_.size(); ++row) row_places_[row] = row;
    rows_moved_ = false;
}

std::string Display::RowText(int row) const {
    std::string text;
    for (int col = 1; col <= columns_; ++col) text += static_cast<char>(CharAt(col, row));
    return text;
}

void Display::PutCluster(int col, int row, std::string_view cluster, std::uint8_t attr) {
    PutCluster(col, row, cluster, attr, text::ClusterWidth(cluster));
}

inline void Display::SetGlyph(GlyphRow& line, Glyph& glyph, GlyphKind kind, char32_t ch) {
    if (glyph.kind == GlyphKind::kNone) {
        ++line.count;
        ++glyph_cells_;
    }
    glyph.kind = kind;
    glyph.ch = ch;
    line.stamp = ++last_stamp_;
}

// The glyph code of a cluster of several characters: its number among
// those kept, kept anew where it is not yet.
char32_t Display::JoinedCode(std::string_view cluster) {
    auto found = joined_numbers_.find(std::string(cluster));
    if (found == joined_numbers_.end()) {
        if (joined_.size() >= joined_limit_) {
            DropUnusedJoined();
            joined_limit_ = std::max(kJoinedKept, joined_.size() * 2);
        }
        found = joined_numbers_.emplace(cluster, static_cast<std::uint32_t>(joined_.size())).first;
        joined_.emplace_back(cluster);
    }
    return Glyph::kJoined + found->second;
}

// The clusters no cell holds are dropped, those left numbered anew.
void Display::DropUnusedJoined() {
    std::vector<std::string> kept;
    std::vector<std::uint32_t> numbers(joined_.size(), 0);  // from 1; 0 unused
    for (const auto& line : glyph_rows_)
        for (Glyph& glyph : line->cells) {
            if (glyph.kind == GlyphKind::kNone || !glyph.Joined()) continue;
            std::uint32_t& number = numbers[glyph.ch - Glyph::kJoined];
            if (number == 0) {
                kept.push_back(std::move(joined_[glyph.ch - Glyph::kJoined]));
                number = static_cast<std::uint32_t>(kept.size());
            }
            glyph.ch = Glyph::kJoined + number - 1;
        }
    joined_.swap(kept);
    joined_numbers_.clear();
    for (std::size_t i = 0; i < joined_.size(); ++i)
        joined_numbers_.emplace(joined_[i], static_cast<std::uint32_t>(i));
}

inline void Display::PutOneCluster(int col, int row, std::string_view cluster, std::uint8_t attr,
                                   int width) {
    if (col < 1 || col > columns_ || row < 1 || row > rows_ || cluster.empty()) return;
    // Most clusters are one letter of two or three bytes.
    text::Utf8Char base = text::DecodeCommonUtf8Char(cluster);
    if (base.length != cluster.size()) {
        base = text::DecodeUtf8Char(cluster);
        if (base.status != text::Utf8Char::kGood || !WellFormed(cluster.substr(base.length))) {
            cluster = kReplacementUtf8;
            width = text::ClusterWidth(cluster);
            base = text::DecodeUtf8Char(cluster);
        }
    }
    const Cp437Forms forms = FormsOf(base.ch);
    if (forms.has_exact && base.length == cluster.size() && width == 1) {
        PutCell(col, row, forms.exact, attr);
        return;
    }
    // A cluster that takes no cell of its own (a control character, marks
    // with nothing to sit on) shows as its stand-in; a wide one that would
    // be split by the screen's edge as a blank.
    if (width < 1) {
        PutCell(col, row, forms.stand_in[0], attr);
        return;
    }
    if (width == 2 && col == columns_) {
        PutCell(col, row, ' ', attr);
        return;
    }
    const std::size_t cell = CellIndex(col, row);
    if (glyph_rows_.empty()) SizeGlyphRows();
    GlyphRow& line = *glyph_rows_[static_cast<std::size_t>(row - 1)];
    Glyph* const glyphs = &line.cells[static_cast<std::size_t>(col - 1)];
    // A line is drawn over cells just cleared: cells that hold no cluster
    // and no link have nothing to lose. Both cells lie in the row.
    if (link_cells_ == 0 && glyphs[0].kind == GlyphKind::kNone &&
        (width == 1 || glyphs[1].kind == GlyphKind::kNone))
        changed_rows_[static_cast<std::size_t>(row - 1)] = 1;
    else
        ForgetGlyphs(cell, static_cast<std::size_t>(width));
    // Both cells lie in the row: its start and the column, not a division
    // of the cell's index.
    std::uint8_t* const bytes =
        RowStart(static_cast<std::size_t>(row - 1)) + static_cast<std::size_t>(col - 1) * 2;
    for (int i = 0; i < width; ++i) {
        bytes[i * 2] = forms.stand_in[i];
        bytes[i * 2 + 1] = attr;
    }
    SetGlyph(line, glyphs[0], width == 2 ? GlyphKind::kWide : GlyphKind::kNarrow,
             base.length == cluster.size() ? base.ch : JoinedCode(cluster));
    if (width == 2) SetGlyph(line, glyphs[1], GlyphKind::kTail, 0);
}

void Display::PutCluster(int col, int row, std::string_view cluster, std::uint8_t attr, int width) {
    PutOneCluster(col, row, cluster, attr, width);
}

// Most of a row's clusters are one character each, which the caller has
// decoded, put over cells just written that hold no cluster and no link:
// they take their bytes and glyphs here, the row marked changed and stamped
// once. The others are put one by one.
void Display::PutClusters(int row, const ClusterCell* cells, std::size_t count) {
    if (count == 0 || row < 1 || row > rows_) return;
    const auto r = static_cast<std::size_t>(row - 1);
    if (glyph_rows_.empty()) SizeGlyphRows();
    // Held apart from the members: the bytes written would make the
    // compiler read them again for every cluster.
    GlyphRow& line = *glyph_rows_[r];
    Glyph* const glyphs = line.cells.data();
    std::uint8_t* const row_bytes = RowStart(r);
    const int columns = columns_;
    const bool no_links = link_cells_ == 0;
    int added = 0;  // glyph cells set, not yet counted
    auto count_added = [&] {
        line.count += added;
        glyph_cells_ += added;
        added = 0;
    };
    bool glyphs_set = false;
    for (const ClusterCell* cell = cells; cell != cells + count; ++cell) {
        const int col = cell->col, width = cell->width;
        const char32_t ch = cell->ch;
        const bool lone = ch != 0 && no_links && col >= 1 && (width == 1 || width == 2) &&
                          col + width - 1 <= columns;
        if (!lone || glyphs[col - 1].kind != GlyphKind::kNone ||
            (width == 2 && glyphs[col].kind != GlyphKind::kNone)) {
            count_added();
            PutOneCluster(col, row, cell->cluster, cell->attr, width);
            continue;
        }
        const Cp437Forms forms = FormsOf(ch);
        std::uint8_t* const bytes = row_bytes + static_cast<std::size_t>(col - 1) * 2;
        bytes[1] = cell->attr;
        if (forms.has_exact && width == 1) {
            bytes[0] = forms.exact;
            continue;
        }
        bytes[0] = forms.stand_in[0];
        glyphs[col - 1] = Glyph{ch, width == 2 ? GlyphKind::kWide : GlyphKind::kNarrow};
        if (width == 2) {
            bytes[2] = forms.stand_in[1];
            bytes[3] = cell->attr;
            glyphs[col] = Glyph{0, GlyphKind::kTail};
        }
        added += width;
        glyphs_set = true;
    }
    count_added();
    changed_rows_[r] = 1;
    if (glyphs_set) line.stamp = ++last_stamp_;
}

const Glyph* Display::GlyphAt(int col, int row) const {
    if (col < 1 || col > columns_ || !RowHasGlyphs(row)) return nullptr;
    const Glyph& glyph = glyph_rows_[static_cast<std::size_t>(row - 1)]->cells[col - 1];
    return glyph.kind == GlyphKind::kNone ? nullptr : &glyph;
}

std::string Display::CellText(int col, int row) const {
    if (col < 1 || col > columns_ || row < 1 || row > rows_) return {};
    std::string text;
    if (const Glyph* glyph = GlyphAt(col, row)) {
        if (glyph->Joined()) return std::string(JoinedCluster(*glyph));
        if (glyph->kind != GlyphKind::kTail) text::AppendUtf8(text, glyph->ch);
        return text;
    }
    text::AppendUtf8(text, text::Cp437ToUnicode(CharAt(col, row)));
    return text;
}

std::string Display::RowUtf8(int row) const {
    std::string text;
    for (int col = 1; col <= columns_; ++col) text += CellText(col, row);
    return text;
}

void Display::ClearGlyph(std::size_t cell) {
    GlyphRow& line = *glyph_rows_[cell / CellsPerRow()];
    Glyph& glyph = line.cells[cell % CellsPerRow()];
    if (glyph.kind == GlyphKind::kNone) return;
    glyph = Glyph{};
    --line.count;
    --glyph_cells_;
    Restamp(cell / CellsPerRow());
}

// The cells are about to get bytes: a wide cluster with one half among them
// and the other outside leaves a blank outside.
void Display::ForgetGlyphCells(std::size_t first, std::size_t count) {
    const std::size_t cells = glyph_rows_.size() * CellsPerRow();
    const std::size_t end = std::min(first + std::min(count, cells), cells);
    if (first >= end) return;
    if (GlyphOf(first).kind == GlyphKind::kTail) {
        ClearGlyph(first - 1);
        CellBytes(first - 1)[0] = ' ';
    }
    if (GlyphOf(end - 1).kind == GlyphKind::kWide) {
        ClearGlyph(end);
        CellBytes(end)[0] = ' ';
    }
    // Row by row: a row written whole loses all its clusters at once.
    for (std::size_t cell = first; cell < end;) {
        const std::size_t row = cell / CellsPerRow(), row_start = row * CellsPerRow();
        const std::size_t row_end = std::min(row_start + CellsPerRow(), end);
        GlyphRow& line = *glyph_rows_[row];
        if (line.count > 0 && cell == row_start && row_end == row_start + CellsPerRow())
            ClearGlyphRow(line);
        else if (line.count > 0)
            for (std::size_t c = cell; c < row_end; ++c) ClearGlyph(c);
        cell = row_end;
    }
}

// A scroll of part of the screen's width moves one half of a wide cluster
// across the window's edge and not the other: both become blanks first.
void Display::BreakWideAtEdges(int top, int bottom, int x1, int x2) {
    auto blank = [&](std::size_t cell) {
        ClearGlyph(cell);
        CellBytes(cell)[0] = ' ';
    };
    for (int row = top; row <= bottom; ++row) {
        if (!RowHasGlyphs(row)) continue;
        const std::size_t left = CellIndex(x1, row), right = CellIndex(x2, row);
        if (GlyphOf(left).kind == GlyphKind::kTail) {
            blank(left - 1);
            blank(left);
        }
        if (GlyphOf(right).kind == GlyphKind::kWide) {
            blank(right);
            blank(right + 1);
        }
    }
}

// The glyphs follow their bytes in a scroll: rows top..bottom, columns
// x1..x2, content up by `lines` (down when negative, at most the rows'
// count); rows uncovered hold none. Rows of the whole width move whole.
void Display::MoveGlyphRows(int top, int bottom, int x1, int x2, int lines) {
    const int n = std::abs(lines);
    if (x1 == 1 && x2 == columns_) {
        const auto first = glyph_rows_.begin() + (top - 1), last = glyph_rows_.begin() + bottom;
        std::rotate(first, lines > 0 ? first + n : last - n, last);
        const auto uncovered = lines > 0 ? last - n : first;
        std::for_each(uncovered, uncovered + n,
                      [this](const std::unique_ptr<GlyphRow>& line) { ClearGlyphRow(*line); });
        return;
    }
    MovePlaneRows(
        [this](int col, int row) -> Glyph& {
            return glyph_rows_[static_cast<std::size_t>(row - 1)]->cells[col - 1];
        },
        top, bottom, x1, x2, lines);
    for (int row = top; row <= bottom; ++row) Restamp(static_cast<std::size_t>(row - 1));
    CountGlyphs();
}

void Display::ClearGlyphRow(GlyphRow& line) {
    if (line.count == 0) return;
    // A glyph that holds none is all zero bytes.
    std::memset(static_cast<void*>(line.cells.data()), 0, line.cells.size() * sizeof(Glyph));
    glyph_cells_ -= line.count;
    line.count = 0;
    line.stamp = ++last_stamp_;
}

// A row of glyphs for each screen row, of its cells.
void Display::SizeGlyphRows() {
    glyph_rows_.resize(static_cast<std::size_t>(rows_));
    for (auto& line : glyph_rows_) {
        if (!line) line = std::make_unique<GlyphRow>();
        line->cells.resize(CellsPerRow());
    }
}

void Display::CountGlyphs() {
    glyph_cells_ = 0;
    for (const auto& line : glyph_rows_) {
        line->count = static_cast<int>(
            std::count_if(line->cells.begin(), line->cells.end(),
                          [](const Glyph& glyph) { return glyph.kind != GlyphKind::kNone; }));
        glyph_cells_ += line->count;
    }
}

void Display::SetLink(int col, int row, int count, std::string_view address) {
    if (col < 1 || col > columns_ || row < 1 || row > rows_ || address.empty()) return;
    count = std::min(count, columns_ + 1 - col);
    if (count < 1) return;
    if (links_.empty()) {
        links_.assign(static_cast<std::size_t>(rows_) * CellsPerRow(), 0);
        row_links_.assign(static_cast<std::size_t>(rows_), 0);
    }
    auto [it, fresh] = address_numbers_.try_emplace(
        std::string(address), static_cast<std::uint32_t>(addresses_.size() + 1));
    if (fresh) addresses_.emplace_back(address);
    const std::size_t first = CellIndex(col, row);
    MarkChanged(first, static_cast<std::size_t>(count));
    for (std::size_t cell = first; cell < first + static_cast<std::size_t>(count); ++cell) {
        if (links_[cell] == 0) {
            ++row_links_[cell / CellsPerRow()];
            ++link_cells_;
        }
        links_[cell] = it->second;
    }
}

std::string_view Display::LinkAt(int col, int row) const {
    if (col < 1 || col > columns_ || !RowHasLinks(row)) return {};
    const std::uint32_t number = links_[CellIndex(col, row)];
    return number == 0 ? std::string_view() : std::string_view(addresses_[number - 1]);
}

void Display::ForgetLinkCells(std::size_t first, std::size_t count) {
    const std::size_t end = std::min(first + std::min(count, links_.size()), links_.size());
    for (std::size_t cell = first; cell < end; ++cell) {
        if (row_links_[cell / CellsPerRow()] == 0) {
            cell = (cell / CellsPerRow() + 1) * CellsPerRow() - 1;  // on to the next row
            continue;
        }
        if (links_[cell] == 0) continue;
        links_[cell] = 0;
        --row_links_[cell / CellsPerRow()];
        --link_cells_;
    }
    DropUnusedAddresses();
}

void Display::CountLinks() {
    link_cells_ = 0;
    for (std::size_t row = 0; row < row_links_.size(); ++row) {
        int count = 0;
        for (std::size_t col = 0; col < CellsPerRow(); ++col)
            count += links_[row * CellsPerRow() + col] != 0;
        row_links_[row] = count;
        link_cells_ += count;
    }
    DropUnusedAddresses();
}

// With no link left on the screen the addresses go: they are bounded by
// the links on view, not by all those ever shown.
void Display::DropUnusedAddresses() {
    if (link_cells_ > 0 || addresses_.empty()) return;
    addresses_.clear();
    address_numbers_.clear();
}

bool Display::CursorVisible() const {
    return (cursor_start_ & 0x20) == 0 && (cursor_start_ & 0x1F) <= (cursor_end_ & 0x1F);
}

std::uint8_t Display::VideoMode() {
    host_.OnVideoCall({VideoService::kReadMode});
    return video_mode_;
}

void Display::SetCursorShape(std::uint8_t start, std::uint8_t end) {
    host_.OnVideoCall({VideoService::kSetCursorShape, start, end});
    cursor_start_ = start;
    cursor_end_ = end;
}

void Display::SetCursorPosition(int col, int row) {
    host_.OnVideoCall({VideoService::kSetCursorPosition, col, row});
    cursor_row_ = std::clamp(row, 1, rows_);
    cursor_col_ = std::clamp(col, 1, columns_);
}

CursorState Display::ReadCursor() {
    host_.OnVideoCall({VideoService::kReadCursor});
    return CursorState{cursor_col_, cursor_row_, cursor_start_, cursor_end_};
}

void Display::SetBlinking(bool on) {
    host_.OnVideoCall({VideoService::kSetBlinking, on ? 1 : 0});
    if (EgaOrBetter()) bright_backgrounds_ = !on;
}

bool Display::ProbeVgaState() {
    host_.OnVideoCall({VideoService::kProbeVgaState});
    return adapter_ == Adapter::kVga;
}

bool Display::ProbeVgaAddressing() {
    host_.OnVideoCall({VideoService::kProbeVgaAddressing});
    return adapter_ == Adapter::kVga;
}

bool Display::ProbeEgaInfo() {
    host_.OnVideoCall({VideoService::kProbeEgaInfo});
    return EgaOrBetter();
}

std::uint8_t Display::PortIn(std::uint16_t port) {
    std::uint8_t value = 0xFF;
    if (port == kPortCgaStatus) value = host_.ReadCgaStatus();
    host_.OnPortAccess({false, port, value});
    return value;
}

void Display::PortOut(std::uint16_t port, std::uint8_t value) {
    host_.OnPortAccess({true, port, value});
    if (port == kPortCgaModeControl && adapter_ == Adapter::kCga)
        bright_backgrounds_ = (value & kModeControlBlinkBit) == 0;
}

void Display::MarkChanged(std::size_t first, std::size_t count) {
    if (count == 0) return;
    const std::size_t rows = changed_rows_.size();
    const std::size_t last = std::min((first + count - 1) / CellsPerRow(), rows - 1);
    for (std::size_t row = first / CellsPerRow(); row <= last; ++row) changed_rows_[row] = 1;
}

void Display::PutCell(int col, int row, std::uint8_t ch, std::uint8_t attr) {
    if (col < 1 || col > columns_ || row < 1 || row > rows_) return;
    ForgetGlyphs(CellIndex(col, row), 1);
    std::uint8_t* bytes = CellBytes(CellIndex(col, row));
    bytes[0] = ch;
    bytes[1] = attr;
}

void Display::FillRow(int row, int x1, int x2, std::uint8_t attr) {
    if (row < 1 || row > rows_) return;
    x1 = std::max(x1, 1);
    x2 = std::min(x2, columns_);
    if (x1 > x2) return;
    ForgetGlyphs(CellIndex(x1, row), static_cast<std::size_t>(x2 - x1 + 1));
    std::uint8_t* cells = RowStart(static_cast<std::size_t>(row - 1));
    for (int col = x1; col <= x2; ++col) {
        cells[(col - 1) * 2] = ' ';
        cells[(col - 1) * 2 + 1] = attr;
    }
}

void Display::SetWindow(int x1, int y1, int x2, int y2) {
    if (x1 < 1 || y1 < 1 || x2 > columns_ || y2 > rows_ || x1 > x2 || y1 > y2) return;
    window_ = TextWindow{x1, y1, x2, y2};
    cursor_col_ = x1;
    cursor_row_ = y1;
}

void Display::GotoXY(int col, int row) {
    int x = window_.x1 + col - 1;
    int y = window_.y1 + row - 1;
    if (col < 1 || row < 1 || x > window_.x2 || y > window_.y2) return;
    cursor_col_ = x;
    cursor_row_ = y;
}

int Display::WhereX() const {
    return cursor_col_ - window_.x1 + 1;
}
int Display::WhereY() const {
    return cursor_row_ - window_.y1 + 1;
}

void Display::WriteText(std::string_view text) {
    for (unsigned char ch : text) {
        switch (ch) {
            case kBell:
                Bell();
                continue;
            case kBackspace:
                if (cursor_col_ > window_.x1) --cursor_col_;
                continue;
            case kCarriageReturn:
                cursor_col_ = window_.x1;
                continue;
            case kLineFeed:
                break;
            default:
                PutCell(cursor_col_, cursor_row_, ch, text_attr_);
                if (++cursor_col_ <= window_.x2) continue;
                cursor_col_ = window_.x1;
                break;
        }
        // A new line: down one row, scrolling the window at its bottom.
        if (cursor_row_ < window_.y2) {
            ++cursor_row_;
        } else {
            int saved_row = cursor_row_;
            cursor_row_ = window_.y1;
            ScrollWindow(1);
            cursor_row_ = saved_row;
        }
    }
}

// Scrolls the part of the window from the cursor row down to the window's
// bottom: content moves up by `lines` (negative: down); rows uncovered are
// blank in the current attribute.
void Display::ScrollWindow(int lines) {
    const int top = cursor_row_, bottom = std::min(window_.y2, rows_);
    const int x1 = window_.x1, x2 = window_.x2;
    if (top > bottom || lines == 0) return;
    const int height = bottom - top + 1;
    const int n = std::min(std::abs(lines), height);
    const std::size_t span = static_cast<std::size_t>(x2 - x1 + 1) * 2;
    auto row_at = [&](int row) {
        return RowStart(static_cast<std::size_t>(row - 1)) + (x1 - 1) * 2;
    };
    // Rows of the screen's whole width move by their places, their bytes
    // staying where they are.
    const bool whole = span == static_cast<std::size_t>(RowBytes());
    // The planes beside the bytes, out of the line that scrolls bytes alone.
    auto move_planes = [&]() __attribute__((noinline)) {
        if (glyph_cells_ > 0) {
            if (!whole) BreakWideAtEdges(top, bottom, x1, x2);
            MoveGlyphRows(top, bottom, x1, x2, lines > 0 ? n : -n);
        }
        if (link_cells_ > 0) {
            MovePlaneRows(
                [this](int col, int row) -> std::uint32_t& { return links_[CellIndex(col, row)]; },
                top, bottom, x1, x2, lines > 0 ? n : -n);
            CountLinks();
        }
    };
    if (glyph_cells_ > 0 || link_cells_ > 0) move_planes();
    // Whole rows take their marks along; rows moved in part of the width
    // changed. The rows uncovered are marked as they are filled.
    std::uint8_t* const marks = changed_rows_.data() + (top - 1);
    std::uint8_t* const marks_end = changed_rows_.data() + bottom;
    std::size_t* const places = row_places_.data() + (top - 1);
    std::size_t* const places_end = row_places_.data() + bottom;
    if (!whole) {
        std::fill(marks, marks_end, 1);
    } else if (lines > 0) {
        RotateRows(marks, marks + n, marks_end);
        RotateRows(places, places + n, places_end);
    } else {
        RotateRows(marks, marks_end - n, marks_end);
        RotateRows(places, places_end - n, places_end);
    }
    rows_moved_ = rows_moved_ || (whole && n < height);
    if (lines > 0) {
        for (int row = top; !whole && row + n <= bottom; ++row)
            std::memmove(row_at(row), row_at(row + n), span);
        for (int row = bottom - n + 1; row <= bottom; ++row) FillRow(row, x1, x2, text_attr_);
    } else {
        for (int row = bottom; !whole && row - n >= top; --row)
            std::memmove(row_at(row), row_at(row - n), span);
        for (int row = top; row < top + n; ++row) FillRow(row, x1, x2, text_attr_);
    }
    scrolls_.push_back(ScrollEvent{top, bottom, x1, x2, lines > 0 ? n : -n});
}

void Display::InsLine() {
    ScrollWindow(-1);
}
void Display::DelLine() {
    ScrollWindow(1);
}

void Display::ClrScr() {
    for (int row = window_.y1; row <= std::min(window_.y2, rows_); ++row)
        FillRow(row, window_.x1, window_.x2, text_attr_);
    cursor_col_ = window_.x1;
    cursor_row_ = window_.y1;
}

void Display::TextMode3() {
    window_ = TextWindow{1, 1, columns_, rows_};
    text_attr_ = kBlankAttr;
    ClrScr();
}

std::vector<ScrollEvent> Display::TakeScrolls() {
    std::vector<ScrollEvent> taken;
    taken.swap(scrolls_);
    return taken;
}

void Display::Resize(int rows, int terminal_columns) {
    terminal_columns_ = terminal_columns;
    Reshape(ClampRows(rows), ColumnsFor(terminal_columns));
}

void Display::FollowWidth() {
    follows_width_ = true;
    Reshape(rows_, ColumnsFor(terminal_columns_));
}

int Display::ColumnsFor(int terminal_columns) const {
    if (!follows_width_) return kScreenColumns;
    return std::clamp(terminal_columns, kMinWideColumns, kMaxScreenColumns);
}

// The screen becomes `rows` by `columns`: cells kept where they still exist,
// new ones blank.
void Display::Reshape(int rows, int columns) {
    if (rows == rows_ && columns == columns_) return;
    RowsInOrder();
    if (columns != columns_) {
        std::vector<std::uint8_t> video;
        AddBlankCells(video,
                      static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) * 2);
        const std::size_t kept = static_cast<std::size_t>(std::min(columns, columns_)) * 2;
        for (int row = 0; row < std::min(rows, rows_); ++row)
            std::memcpy(video.data() + static_cast<std::size_t>(row) * columns * 2,
                        video_.data() + static_cast<std::size_t>(row) * RowBytes(), kept);
        video_.swap(video);
        // Clusters and links are put again by the repaint that follows every
        // resize.
        glyph_rows_.clear();
        glyph_cells_ = 0;
        links_.clear();
        row_links_.clear();
        link_cells_ = 0;
        DropUnusedAddresses();
        columns_ = columns;
        cursor_col_ = std::min(cursor_col_, columns_);
    } else if (rows < rows_) {
        video_.resize(static_cast<std::size_t>(rows) * RowBytes());
    } else {
        AddBlankCells(video_, static_cast<std::size_t>(rows) * RowBytes());
    }
    rows_ = rows;
    PlaceRowsInOrder();
    changed_rows_.assign(static_cast<std::size_t>(rows_), 1);
    if (!glyph_rows_.empty()) {
        SizeGlyphRows();
        CountGlyphs();
    }
    if (!links_.empty()) {
        links_.resize(static_cast<std::size_t>(rows) * CellsPerRow(), 0);
        row_links_.resize(static_cast<std::size_t>(rows), 0);
        CountLinks();
    }
    window_ = TextWindow{1, 1, columns_, rows_};
    cursor_row_ = std::min(cursor_row_, rows_);
    scrolls_.clear();  // the terminal repaints whole after a resize
    resize_pending_ = true;
    resize_announced_ = false;
}

bool Display::AnnounceResize() {
    if (!resize_pending_ || resize_announced_) return false;
    resize_announced_ = true;
    return true;
}

}  // namespace tome::platform
