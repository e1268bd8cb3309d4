#include "console/video.h"

#include <algorithm>
#include <array>
#include <utility>

#include "console/text.h"
#include "text/unicode.h"

namespace tome::console {

namespace {

constexpr std::uint8_t kRetraceHorizontal = 0x01;
constexpr std::uint8_t kRetraceVertical = 0x08;
constexpr int kMaxTextWidth = platform::kScreenColumns;  // of the standard screen

// The six characters of a frame.
struct FrameChars {
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

constexpr std::array<FrameChars, 5> kFrameStyles = {{
    {32, 32, 32, 32, 32, 32},
    {218, 191, 192, 217, 196, 179},
    {201, 187, 200, 188, 205, 186},
    {214, 183, 211, 189, 196, 186},
    {213, 184, 212, 190, 205, 179},
}};

FrameChars FrameFor(int style) {
    if (style >= 0 && style < static_cast<int>(kFrameStyles.size())) return kFrameStyles[style];
    const auto ch = static_cast<std::uint8_t>(style & 0xFF);
    return {ch, ch, ch, ch, ch, ch};
}

// A printable ASCII character that is a cluster of its own: nothing that
// could join it follows.
bool IsPlainAscii(std::string_view utf8, std::size_t at) {
    const auto ch = static_cast<unsigned char>(utf8[at]);
    if (ch < 0x20 || ch >= 0x7F) return false;
    return at + 1 == utf8.size() || static_cast<unsigned char>(utf8[at + 1]) < 0x80;
}

}  // namespace

std::string RepeatChar(int count, std::uint8_t ch) {
    int n = count & 0xFF;
    if (n > kMaxTextWidth) n = 1;
    return FillText(ch, n);
}

// On a screen wider than the standard one the count is good up to its
// width, which may be more than the 255 of a filled text.
std::string Video::Repeat(int count, std::uint8_t ch) const {
    const int width = display_.Columns();
    if (width == platform::kScreenColumns) return RepeatChar(count, ch);
    const int n = count >= 0 && count <= width ? count : 1;
    return std::string(static_cast<std::size_t>(n), static_cast<char>(ch));
}

std::string_view Video::CutToScreenWidth(std::string_view text) const {
    return text.substr(0, std::min<std::size_t>(text.size(), display_.Columns()));
}

void Video::VideoInit() {
    if (BiosVideoMode() == platform::kModeMonoText) {
        VideoSegment = kMonoSegment;
        AvoidSnow = false;
        return;
    }
    VideoSegment = kColourSegment;
    AvoidSnow = !IsEgaOrBetter();
}

// Three questions, from the newest adapter down; the first yes ends it.
bool Video::IsEgaOrBetter() {
    return display_.ProbeVgaState() || display_.ProbeVgaAddressing() || display_.ProbeEgaInfo();
}

bool Video::CellOnScreen(std::size_t offset) const {
    const std::size_t size = display_.VideoMemorySize();
    return offset < size && size - offset >= 2;
}

std::uint8_t Video::BiosVideoMode() {
    return display_.VideoMode();
}

// On a plain CGA, video memory is touched only while the beam is in a
// retrace: at once in a vertical retrace, otherwise at the start of the next
// horizontal one (a horizontal retrace already under way may be too short).
void Video::WaitForRetrace() {
    for (;;) {
        std::uint8_t status = display_.PortIn(platform::kPortCgaStatus);
        if (status & kRetraceVertical) return;
        if (status & kRetraceHorizontal) continue;
        while ((display_.PortIn(platform::kPortCgaStatus) & kRetraceHorizontal) == 0) {
        }
        return;
    }
}

void Video::ReadCellAt(std::size_t offset, std::uint8_t& ch, std::uint8_t& attr) {
    ch = 0;
    attr = 0;
    if (!CellOnScreen(offset)) return;
    if (AvoidSnow) WaitForRetrace();
    const std::uint8_t* cell = std::as_const(display_).BytesAt(offset);
    ch = cell[0];
    attr = cell[1];
}

void Video::WriteCellAt(std::size_t offset, std::uint8_t ch, std::uint8_t attr) {
    if (!CellOnScreen(offset)) return;
    if (AvoidSnow) WaitForRetrace();
    ForgetGlyphs(offset, 1);
    std::uint8_t* cell = display_.BytesAt(offset);
    cell[0] = ch;
    cell[1] = attr;
}

void Video::StoreByte(std::size_t offset, std::uint8_t value) {
    if (offset >= display_.VideoMemorySize()) return;
    if (AvoidSnow) WaitForRetrace();
    display_.MarkChanged(offset / 2, 1);
    *display_.BytesAt(offset) = value;
}

// Where the whole run lies on the screen, in one piece of the video memory,
// and no retrace is waited for, the cells are written straight: the same as
// cell by cell, their rows marked changed.
std::uint8_t* Video::RunStart(std::size_t offset, std::size_t cells) {
    const std::size_t size = display_.VideoMemorySize();
    if (AvoidSnow || offset > size || cells > (size - offset) / 2) return nullptr;
    display_.MarkChanged(offset / 2, cells);
    return display_.BytesRun(offset, cells * 2);
}

void Video::PutText(int col, int row, std::uint8_t attr, std::string_view text) {
    std::size_t offset = OffsetOf(col, row);
    ForgetGlyphs(offset, text.size());
    if (std::uint8_t* cell = RunStart(offset, text.size())) {
        for (unsigned char ch : text) {
            *cell++ = ch;
            *cell++ = attr;
        }
        return;
    }
    for (unsigned char ch : text) {
        WriteCellAt(offset, ch, attr);
        offset += 2;
    }
}

void Video::PutChars(int col, int row, std::string_view text) {
    std::size_t offset = OffsetOf(col, row);
    ForgetGlyphs(offset, text.size());
    if (std::uint8_t* cell = RunStart(offset, text.size())) {
        for (unsigned char ch : text) {
            *cell = ch;
            cell += 2;
        }
        return;
    }
    for (unsigned char ch : text) {
        StoreByte(offset, ch);
        offset += 2;
    }
}

void Video::PutAttrRun(int col, int row, std::uint8_t attr, int count) {
    if (std::uint8_t* cell = count > 0 ? RunStart(OffsetOf(col, row), count) : nullptr) {
        for (int i = 0; i < count; ++i) cell[i * 2 + 1] = attr;
        return;
    }
    std::size_t offset = OffsetOf(col, row) + 1;
    for (int i = 0; i < count; ++i) {
        StoreByte(offset, attr);
        offset += 2;
    }
}

void Video::PutCells(int col, int row, const std::uint8_t* cells, std::size_t count) {
    std::size_t offset = OffsetOf(col, row);
    ForgetGlyphs(offset, count);
    if (std::uint8_t* cell = RunStart(offset, count)) {
        std::copy_n(cells, count * 2, cell);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        WriteCellAt(offset, cells[i * 2], cells[i * 2 + 1]);
        offset += 2;
    }
}

// Plain ASCII letters go into the byte cells in runs; the other clusters
// one by one onto the glyph plane.
int Video::PutUtf8(int col, int row, std::uint8_t attr, std::string_view utf8, int max_columns) {
    const int field = std::min(max_columns, display_.Columns() - col + 1);
    int used = 0;
    std::size_t at = 0;
    while (at < utf8.size() && used < field) {
        std::size_t run = at;
        while (run < utf8.size() && run - at < static_cast<std::size_t>(field - used) &&
               IsPlainAscii(utf8, run))
            ++run;
        if (run > at) {
            PutText(col + used, row, attr, utf8.substr(at, run - at));
            used += static_cast<int>(run - at);
            at = run;
            continue;
        }
        const std::size_t end = text::NextGraphemeBoundary(utf8, at);
        const std::string_view cluster = utf8.substr(at, end - at);
        const int width = text::ClusterWidth(cluster);
        if (used + width > field) break;
        if (width > 0) {
            PutCluster(col + used, row, attr, cluster, width);
            used += width;
        }
        at = end;
    }
    return used;
}

void Video::PutCluster(int col, int row, std::uint8_t attr, std::string_view cluster, int width) {
    if (AvoidSnow) WaitForRetrace();
    display_.PutCluster(col, row, cluster, attr, width);
}

void Video::PutClusters(int row, const std::vector<platform::ClusterCell>& cells) {
    if (cells.empty()) return;  // the rows of most manuals
    if (AvoidSnow) {
        for (const platform::ClusterCell& cell : cells)
            PutCluster(cell.col, row, cell.attr, cell.cluster, cell.width);
        return;
    }
    display_.PutClusters(row, cells.data(), cells.size());
}

void Video::WriteText(int col, int row, int fore, int back, std::string_view text) {
    PutText(col, row, MakeAttr(fore, back), CutToScreenWidth(text));
}

void Video::WriteCentred(int left_col, int right_col, int row, int fore, int back,
                         std::string_view text) {
    text = CutToScreenWidth(text);
    WriteText(CentredColumn(left_col, right_col, static_cast<int>(text.size())), row, fore, back,
              text);
}

void Video::ClearBlock(int x1, int y1, int x2, int y2, int fore, int back) {
    x2 = std::min(x2, display_.Columns());
    const std::string blanks = Repeat(x2 - x1 + 1, ' ');
    for (int y = y1; y <= y2; ++y) PutText(x1, y, MakeAttr(fore, back), blanks);
}

void Video::RecolourBlock(int x1, int y1, int x2, int y2, int fore, int back) {
    for (int y = y1; y <= y2; ++y) PutAttrRun(x1, y, MakeAttr(fore, back), x2 - x1 + 1);
}

void Video::FillBlock(int x1, int y1, int x2, int y2, int fore, int back, std::uint8_t ch) {
    const int width = x2 - x1 + 1;
    if (!AvoidSnow && width >= 1 && width <= display_.Columns()) {
        // One row of cells made once and put on each row: the same as the
        // attributes and then the characters, where no retrace is waited for.
        std::array<std::uint8_t, platform::kMaxScreenColumns * 2> cells;
        const std::uint8_t attr = MakeAttr(fore, back);
        for (int i = 0; i < width; ++i) {
            cells[i * 2] = ch;
            cells[i * 2 + 1] = attr;
        }
        for (int y = y1; y <= y2; ++y) PutCells(x1, y, cells.data(), width);
        return;
    }
    RecolourBlock(x1, y1, x2, y2, fore, back);
    const std::string run = Repeat(x2 - x1 + 1, ch);
    for (int y = y1; y <= y2; ++y) PutChars(x1, y, run);
}

void Video::DrawFrame(int x1, int y1, int x2, int y2, int fore, int back, int style) {
    const FrameChars f = FrameFor(style);
    const std::uint8_t attr = MakeAttr(fore, back);
    const std::string h = Repeat(x2 - x1 - 1, f.horizontal);
    auto put = [&](int col, int row, std::uint8_t ch) {
        PutText(col, row, attr, std::string(1, static_cast<char>(ch)));
    };

    put(x1, y1, f.topLeft);
    PutText(x1 + 1, y1, attr, h);
    put(x2, y1, f.topRight);
    for (int y = y1 + 1; y <= y2 - 1; ++y) {
        put(x1, y, f.vertical);
        put(x2, y, f.vertical);
    }
    put(x1, y2, f.bottomLeft);
    PutText(x1 + 1, y2, attr, h);
    put(x2, y2, f.bottomRight);
}

// The frame stands one column in from each side of the cleared rectangle.
void Video::DrawBox(int x1, int y1, int x2, int y2, int fore, int back, int style) {
    ClearBlock(x1, y1, x2, y2, fore, back);
    DrawFrame(x1 + 1, y1, x2 - 1, y2, fore, back, style);
}

}  // namespace tome::console
