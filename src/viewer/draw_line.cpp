#include "viewer/draw_line.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "text/unicode.h"
#include "text/unicode_blocks.h"
#include "viewer/flow_layout.h"
#include "viewer/line_characters.h"
#include "viewer/page.h"

namespace tome::viewer {

namespace {

// The row being drawn: the current column, the current attribute, and the
// characters of the line's text drawn so far, with their columns kept where
// a record is asked for. The column stops counting one past the last, as
// nothing beyond it shows: a damaged line of any width moves it no further.
// The row's cells are made here and put into video memory in one go when the
// line is drawn; everything written to them stays within the screen's
// columns, 1..last.
struct Row {
    // Only the cells of the screen's columns are cleared.
    Row(std::uint8_t start_attr, DrawnColumns* record, int last_column)
        : attr(start_attr), drawn(record), last(last_column) {
        std::fill_n(cells.data(), last * 2, 0);
    }

    int c = 1;
    std::uint8_t attr;
    DrawnColumns* drawn;
    int last;
    std::int64_t q = 0;
    std::array<std::uint8_t, platform::kMaxScreenColumns * 2> cells;

    void Put(int col, std::uint8_t put_attr, std::uint8_t ch) {
        std::uint8_t* cell = &cells[static_cast<std::size_t>(col - 1) * 2];
        cell[0] = ch;
        cell[1] = put_attr;
    }
    // Cell by cell as two-byte stores of one pattern, which the compiler
    // turns into wide ones.
    void Fill(int col, std::uint8_t fill_attr, std::uint8_t ch, int count) {
        const std::uint8_t pair[2] = {ch, fill_attr};
        std::uint16_t cell;
        std::memcpy(&cell, pair, sizeof cell);
        std::uint8_t* at = &cells[static_cast<std::size_t>(col - 1) * 2];
        for (int i = 0; i < count; ++i) std::memcpy(at + i * 2, &cell, sizeof cell);
    }
    void Mark(int col, std::uint8_t ch) { Put(col, attr, ch); }
    void Advance(int columns) { c = std::min(c + columns, last + 1); }
    // The rest of the row from the current column, blank.
    void BlankRest() {
        if (c <= last) Fill(c, attr, ' ', last + 1 - c);
    }
    // The next character of the text, shown in column col (none when 0),
    // `width` cells wide where the record keeps widths.
    void Record(int col, int width = 0) {
        if (!drawn) return;  // the count matters only to the record
        ++q;
        if (col == 0 || q > kMaxLineText) return;
        drawn->column[q] = static_cast<std::uint16_t>(col);
        drawn->width[q] = static_cast<std::uint8_t>(width);
    }
    // Column col no longer shows a character of the text.
    [[gnu::noinline]] void Forget(int col) {
        if (drawn) std::replace(drawn->column.begin(), drawn->column.end(), col, 0);
    }
    // The next `count` characters of the text, one a column from column
    // `first` on; only the first kMaxLineText characters are kept.
    void RecordSpan(int first, int count) {
        const int kept =
            drawn ? static_cast<int>(std::clamp<std::int64_t>(kMaxLineText - q, 0, count)) : 0;
        for (int j = 0; j < kept; ++j) Record(first + j <= last ? first + j : 0);
        Pass(count - kept);
    }
    // Characters of the text that show nowhere.
    void Pass(int count) { q += count; }
    // One character of text; false when it lies past the last column, and
    // the line is then cut off with the right edge mark.
    bool PutChar(std::uint8_t ch) {
        if (c > last) {
            Mark(last, kRightEdgeMark);
            Forget(last);
            return false;
        }
        Record(c);
        Put(c++, attr, ch == kFormFeed ? ' ' : ch);
        return true;
    }
    // Characters of text, as PutChar puts them one by one: where no record
    // is kept and they all fit, without its checks for each.
    bool PutText(std::string_view text) {
        if (drawn || c + static_cast<int>(text.size()) - 1 > last) {
            for (char ch : text)
                if (!PutChar(static_cast<std::uint8_t>(ch))) return false;
            return true;
        }
        for (char ch : text) Put(c++, attr, ch == kFormFeed ? ' ' : static_cast<std::uint8_t>(ch));
        return true;
    }
};

// Reads over the part of the line scrolled off to the left and returns its
// width, counted from the indent. Only widths matter there; a highlight
// begun in it stays in force for the visible part. The fill takes the
// character and attribute of the last block run read. Of the characters
// read, those past column 1 show in the fill, except a phrase's letters.
[[gnu::noinline]] int SkipScrolledPart(LineWalk& line, int indent, int h_offset,
                                       const Colours& colours, Row& row, std::uint8_t& fill_char,
                                       std::uint8_t& fill_attr) {
    int w = indent;
    while (!line.AtEnd() && w <= h_offset) {
        const LineItem item = line.Next();
        if (item.kind == ItemKind::kRun) {
            fill_char = item.run.ch;
            fill_attr = line.BlockHasAttrs() ? item.run.attr : colours.NormalAttr;
        } else if (item.kind == ItemKind::kHighlightOn) {
            row.attr = colours.HighlightAttr;
        } else if (item.kind == ItemKind::kHighlightOff) {
            row.attr = colours.NormalAttr;
        }
        const int columns = ItemColumns(item);
        if (item.kind == ItemKind::kPhrase || columns == 0) {
            row.Pass(ItemTextLength(item));
        } else {
            for (int j = 1; j <= columns; ++j) {
                const int col = w + j - h_offset;
                row.Record(col > 1 && col <= row.last ? col : 0);
            }
        }
        w += columns;
    }
    return w;
}

// Block runs, clipped at the last column, with the right edge mark where
// `mark_cut` asks for it; every run is read.
void DrawRuns(LineWalk& line, Row& row, std::uint8_t normal, bool mark_cut) {
    bool cut = false;
    while (!line.AtEnd()) {
        const BlockRun run = line.Next().run;
        cut = cut || row.c + run.count - 1 > row.last;
        if (row.c <= row.last)
            row.Fill(row.c, line.BlockHasAttrs() ? run.attr : normal, run.ch,
                     std::min<int>(run.count, row.last + 1 - row.c));
        row.RecordSpan(row.c, run.count);
        row.Advance(run.count);
    }
    if (cut && mark_cut) {
        row.Mark(row.last, kRightEdgeMark);
        row.Forget(row.last);
    }
}

// Text up to the line end, or until a character falls past the last column.
void DrawText(LineWalk& line, Row& row, const Colours& colours) {
    while (!line.AtEnd()) {
        const LineItem item = line.Next();
        switch (item.kind) {
            case ItemKind::kHighlightOn:
                row.attr = colours.HighlightAttr;
                break;
            case ItemKind::kHighlightOff:
                row.attr = colours.NormalAttr;
                break;
            case ItemKind::kTab:
                if (row.c <= row.last)
                    row.Fill(row.c, row.attr, ' ', std::min(kTabWidth, row.last + 1 - row.c));
                row.RecordSpan(row.c, kTabWidth);
                row.Advance(kTabWidth);
                break;
            case ItemKind::kPhrase:
                if (!row.PutText(item.phrase)) return;
                break;
            case ItemKind::kPageBreak:
                row.Pass(1);
                break;
            default:
                if (!row.PutChar(item.byte)) return;
                break;
        }
    }
}

// A Unicode manual's text line, gathered as LineText gives its text, with
// the attribute of each byte: the hidden prefix and the tilde take no
// column. Returns the attribute in force at the line's end.
std::uint8_t GatherUnicodeText(LineWalk& line, const Colours& colours, UnicodeLine& u) {
    u.text.clear();
    u.attrs.clear();
    u.placed.clear();
    std::uint8_t attr = colours.NormalAttr;
    auto put = [&u](std::string_view bytes, std::uint16_t a) {
        u.text += bytes;
        u.attrs.insert(u.attrs.end(), bytes.size(), a);
    };
    // Most items are a byte.
    auto put_byte = [&u](char byte, std::uint16_t a) {
        u.text.push_back(byte);
        u.attrs.push_back(a);
    };
    while (!line.AtEnd()) {
        const LineItem item = line.Next();
        const std::uint16_t shown = item.hidden ? UnicodeLine::kNoColumn : attr;
        const char byte = static_cast<char>(item.byte);
        switch (item.kind) {
            case ItemKind::kHighlightOn:
                attr = colours.HighlightAttr;
                break;
            case ItemKind::kHighlightOff:
                attr = colours.NormalAttr;
                break;
            case ItemKind::kTab:
                put(std::string_view("        ", kTabWidth), shown);
                break;
            case ItemKind::kPhrase:
            case ItemKind::kUnicode:
                put(item.phrase, shown);
                break;
            case ItemKind::kPageBreak:
                put_byte(byte, UnicodeLine::kNoColumn);
                break;
            default:
                put_byte(byte, shown);
                break;
        }
    }
    return attr;
}

// The line is cut off at the right edge: the mark takes the last column, and
// a character that stood there leaves whole, the blank half of a wide one
// included.
void CutAtRightEdge(UnicodeLine& u, Row& row, std::uint8_t attr) {
    if (!u.placed.empty()) {
        const UnicodeLine::Placed last = u.placed.back();
        if (last.col + last.width - 1 == row.last) {
            u.placed.pop_back();
            row.Fill(last.col, last.attr, ' ', last.width);
            row.Forget(last.col);
        }
    }
    row.Put(row.last, attr, kRightEdgeMark);
    row.Forget(row.last);
}

// Draws the gathered text cluster by cluster from the indent, scrolled by
// h_offset: a character shows only where all its cells do, right of the
// left edge mark and left of the last column's right one; the cells of one
// that does not are blank. A code below 128 that stands alone keeps its
// byte cell, as in the other forms.
void DrawUnicodeText(UnicodeLine& u, int indent, int h_offset, Row& row) {
    const std::string_view text = u.text;
    const std::size_t size = text.size();
    const std::uint16_t* const attrs = u.attrs.data();
    // Held apart from the row: the cells written would make the compiler
    // read its fields again for every character.
    const int last = row.last;
    const bool recording = row.drawn != nullptr;
    auto record = [&row, recording](int col, int width = 0) {
        if (recording) row.Record(col, width);
    };
    // Most other characters are clusters of their own, told from their
    // bytes.
    const text::BlockSummary& blocks = text::Blocks();
    const int first_col = h_offset > 0 ? 2 : 1;
    std::int64_t x = indent + 1 - static_cast<std::int64_t>(h_offset);
    for (std::size_t at = 0; at < size;) {
        // Codes below 128 that stand alone, most of a line in a Latin
        // script and the blanks between the words of the others, go
        // straight into their byte cells.
        for (; at < size && StandsAlone(text, at); ++at) {
            const auto byte = static_cast<std::uint8_t>(text[at]);
            const std::uint16_t attr = attrs[at];
            if (attr == UnicodeLine::kNoColumn) {
                record(0);
                continue;
            }
            if (x > last) return CutAtRightEdge(u, row, static_cast<std::uint8_t>(attr));
            if (x >= first_col) {
                row.Put(static_cast<int>(x), static_cast<std::uint8_t>(attr),
                        byte == kFormFeed ? ' ' : byte);
                record(static_cast<int>(x), 1);
            } else {
                record(0);
            }
            ++x;
        }
        if (at == size) break;
        const auto byte = static_cast<std::uint8_t>(text[at]);
        text::ClusterExtent extent = blocks.Lone(text, at);
        if (extent.end == 0) extent = text::NextCluster(text, at);
        const bool single = byte < 0x80 && extent.end == at + 1;
        const std::string_view cluster(text.data() + at, extent.end - at);
        const std::uint16_t attr = attrs[at];
        at = extent.end;
        const int width = single ? 1 : extent.width;
        if (attr == UnicodeLine::kNoColumn || width <= 0) {
            record(0);
            continue;
        }
        const auto cell_attr = static_cast<std::uint8_t>(attr);
        if (x + width - 1 > last) return CutAtRightEdge(u, row, cell_attr);
        if (x < first_col) {
            record(0);
        } else if (single) {
            row.Put(static_cast<int>(x), cell_attr, byte == kFormFeed ? ' ' : byte);
            record(static_cast<int>(x), 1);
        } else {
            // One cell or two: blanks until the cluster is put over them.
            row.Put(static_cast<int>(x), cell_attr, ' ');
            if (width == 2) row.Put(static_cast<int>(x) + 1, cell_attr, ' ');
            u.placed.push_back({static_cast<int>(x), cell_attr, cluster, width, extent.ch});
            record(static_cast<int>(x), width);
        }
        x += width;
    }
}

void ComposeUnicodeLine(LineWalk& line, const Colours& colours, int indent, int h_offset,
                        UnicodeLine& u, Row& row) {
    const std::uint8_t end_attr = GatherUnicodeText(line, colours, u);
    row.c = 1;
    row.BlankRest();
    DrawUnicodeText(u, indent, h_offset, row);
    row.attr = end_attr;
    if (h_offset > 0) row.Mark(1, kLeftEdgeMark);
}

// A Unicode manual's block line, copy by copy from column 1, scrolled by
// h_offset: a cell shows only where all its columns do, right of the left
// edge mark; a copy that does not fit left of the last column cuts the
// line, with the right edge mark where `mark_cut` asks for it. A cluster
// run's copies are left in `u`.
void ComposeUnicodeBlock(LineWalk& line, std::uint8_t normal, int h_offset, bool mark_cut,
                         UnicodeLine& u, Row& row) {
    row.c = 1;
    row.BlankRest();
    const int first_col = h_offset > 0 ? 2 : 1;
    std::int64_t x = 1 - static_cast<std::int64_t>(h_offset);
    bool cut = false;
    while (!line.AtEnd()) {
        const BlockRun run = line.Next().run;
        const std::uint8_t attr = line.BlockHasAttrs() ? run.attr : normal;
        for (int k = 0; k < run.count; ++k, x += run.width) {
            cut = cut || x + run.width - 1 > row.last;
            if (x < first_col || x + run.width - 1 > row.last) {
                row.Record(0);
                continue;
            }
            const int col = static_cast<int>(x);
            if (run.cluster.empty()) {
                row.Put(col, attr, run.ch);
                row.Record(col);
                continue;
            }
            row.Fill(col, attr, ' ', run.width);
            u.placed.push_back({col, attr, run.cluster, run.width});
            row.Record(col, run.width);
        }
    }
    if (cut && mark_cut) CutAtRightEdge(u, row, row.attr);
    if (h_offset > 0) row.Mark(1, kLeftEdgeMark);
}

// Makes the row's cells for line n, as drawn over the whole row, and sets
// the decoder's line-kind flags. A Unicode manual's text line leaves the
// characters that need more than a byte cell in `unicode`.
void ComposeLine(LineDecoder& decoder, const Colours& colours, int h_offset, bool mark_blocks,
                 LineNumber n, UnicodeLine& unicode, Row& row) {
    const ManuscriptImage& image = decoder.image();
    const std::uint8_t normal = colours.NormalAttr;
    if (n < 1 || n > image.lineCount()) {
        row.BlankRest();
        return;
    }

    LineWalk line(image, n);
    decoder.SetLineKind(line);
    if (image.IsUnicode() && !line.IsBlock())
        return ComposeUnicodeLine(line, colours, image.leftMargin(), h_offset, unicode, row);
    if (image.IsUnicode())
        return ComposeUnicodeBlock(line, normal, h_offset, mark_blocks, unicode, row);
    int indent = 0;
    if (!line.IsBlock()) {
        // The hidden prefix takes no column.
        while (!line.AtEnd() && line.Hidden()) row.Pass(ItemTextLength(line.Next()));
        indent = image.leftMargin();
    }

    row.c = indent + 1;
    if (h_offset > 0) {
        std::uint8_t fill_char = ' ', fill_attr = normal;
        const int w = SkipScrolledPart(line, indent, h_offset, colours, row, fill_char, fill_attr);
        if (line.AtEnd() && w <= h_offset) {
            // Nothing of the line is visible.
            row.c = 1;
            row.BlankRest();
            row.Mark(1, kLeftEdgeMark);
            return;
        }
        row.c = w - h_offset + 1;
        row.Fill(1, fill_attr, fill_char, std::min(row.c - 1, row.last));
    }

    // The text drawn next covers the margin wherever it starts earlier.
    if (!line.IsBlock()) {
        const std::string& margin = decoder.marginText;
        const int width = std::min(static_cast<int>(margin.size()), row.last);
        for (int i = 0; i < width; ++i)
            row.Put(i + 1, normal, static_cast<std::uint8_t>(margin[i]));
    }
    if (line.IsBlock())
        DrawRuns(line, row, normal, mark_blocks);
    else
        DrawText(line, row, colours);
    row.BlankRest();
    if (h_offset > 0) row.Mark(1, kLeftEdgeMark);
}

// A row of a laid-out paragraph: its text from the margin on, its highlight
// codes switching the attribute.
void ComposeFlowRow(std::string_view text, bool utf8, const LineDecoder& decoder,
                    const Colours& colours, UnicodeLine& u, Row& row) {
    row.BlankRest();
    const int indent = decoder.image().leftMargin();
    u.text.clear();
    u.attrs.clear();
    u.placed.clear();
    row.c = indent + 1;
    std::uint8_t text_attr = row.attr;  // the attribute outside a block line's marks
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char ch = text[at];
        const auto byte = static_cast<std::uint8_t>(ch);
        if (AttrMarkAt(text, at) > 0) {
            row.attr =
                text[at + 1] == kAttrSet ? static_cast<std::uint8_t>(text[at + 2]) : text_attr;
            at += kAttrMarkSize - 1;
        } else if (IsHighlightOn(byte) || IsHighlightOff(byte)) {
            text_attr = IsHighlightOn(byte) ? colours.HighlightAttr : colours.NormalAttr;
            row.attr = text_attr;
        } else if (utf8 && byte == unicode::kPageBreakText) {
            continue;
        } else if (utf8) {
            u.text += ch;
            u.attrs.push_back(row.attr);
        } else if (!row.PutChar(byte)) {
            return;
        }
    }
    if (utf8) DrawUnicodeText(u, indent, 0, row);
}

}  // namespace

void LineDrawer::DrawFlowRow(std::string_view text, int r, const std::vector<int>& link_columns,
                             const std::vector<AddressCells>& addresses) {
    decoder_.ClearLineKind();
    Row row(colours_.NormalAttr, nullptr, video_.display().Columns());
    ComposeFlowRow(text, decoder_.image().IsUnicode(), decoder_, colours_, unicode_, row);
    for (const int col : link_columns) {
        if (col < 1 || col > row.last) continue;
        row.cells[static_cast<std::size_t>(col - 1) * 2 + 1] = colours_.LinkAttr;
        for (UnicodeLine::Placed& p : unicode_.placed)
            if (p.col == col) p.attr = colours_.LinkAttr;
    }
    video_.PutCells(1, r, row.cells.data(), row.last);
    video_.PutClusters(r, unicode_.placed);
    for (const AddressCells& cells : addresses)
        video_.PutLink(cells.first, r, cells.end - cells.first, cells.address);
}

void LineDrawer::DrawLine(LineNumber n, int r, DrawnColumns* drawn) {
    // The links of the line, found by a search of the link table, take
    // their colour over the characters they cover.
    const ManuscriptImage& image = decoder_.image();
    LineNumber link = image.linkCount() > 0 ? image.FirstLinkFrom(n) : 0;
    const bool has_links = link > 0 && link <= image.linkCount() && image.link(link).line == n;
    if (has_links && !drawn) drawn = &links_record_;
    if (drawn) {
        drawn->column.fill(0);
        drawn->width.fill(0);
    }
    Row row(colours_.NormalAttr, drawn, video_.display().Columns());
    unicode_.placed.clear();
    ComposeLine(decoder_, colours_, view_ ? view_->hOffset : 0, markCutBlocks_, n, unicode_, row);
    std::array<bool, platform::kMaxScreenColumns + 1> linked;
    if (has_links) std::fill_n(linked.data(), row.last + 1, false);
    std::vector<AddressCells> addresses;
    for (; has_links && link <= image.linkCount(); ++link) {
        const LineLink shown = image.link(link);
        if (shown.line != n) break;
        AddressCells cells{row.last + 1, 0, shown.address};
        for (int q = shown.place; q < shown.place + shown.length && q <= kMaxLineText; ++q)
            if (const int col = drawn->column[q]; col != 0) {
                linked[static_cast<std::size_t>(col)] = true;
                row.cells[static_cast<std::size_t>(col - 1) * 2 + 1] = colours_.LinkAttr;
                cells.first = std::min(cells.first, col);
                cells.end = std::max(cells.end, col + std::max<int>(drawn->width[q], 1));
            }
        if (shown.section == 0 && cells.first < cells.end) addresses.push_back(cells);
    }
    if (has_links)
        for (UnicodeLine::Placed& p : unicode_.placed)
            if (linked[static_cast<std::size_t>(p.col)]) p.attr = colours_.LinkAttr;
    video_.PutCells(1, r, row.cells.data(), row.last);
    video_.PutClusters(r, unicode_.placed);
    for (const AddressCells& cells : addresses)
        video_.PutLink(cells.first, r, cells.end - cells.first, cells.address);
}

}  // namespace tome::viewer
