#include "viewer/draw_line.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "console/text.h"
#include "viewer/page.h"
#include "viewer/phrase_table.h"

namespace tome::viewer {

namespace {

constexpr int kLastColumn = platform::kScreenColumns;

// One coded line being read from the text stream.
struct CodedLine {
    const std::uint8_t* s;
    std::size_t p;      // the next byte
    bool block;         // a block line: runs of characters
    bool with_attr;     // a block line whose runs carry their attribute
    bool phrase_codes;  // bytes 127..254 stand for phrases

    bool AtEnd() const { return s[p] == kLineEnd; }
    bool IsPhrase(std::uint8_t b) const {
        return phrase_codes && b >= kFirstPhraseCode && b <= kLastPhraseCode;
    }
    bool StartsWith(std::string_view prefix) const {
        // Byte by byte, so the line's end byte stops the comparison.
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (s[p + i] != static_cast<std::uint8_t>(prefix[i])) return false;
        return true;
    }
    // A "-C-" prefix, or a program link marker through its first ']' (one
    // without the ']' hides the rest of the line).
    void SkipHiddenPrefix() {
        if (StartsWith(kScreenOnlyPrefix)) {
            p += kScreenOnlyPrefix.size();
        } else if (StartsWith(kLinkMarkerStart)) {
            p += kLinkMarkerStart.size();
            while (!AtEnd() && s[p] != kLinkMarkerEnd) ++p;
            if (!AtEnd()) ++p;
        }
    }
};

int PhraseWidth(std::uint8_t b) {
    return static_cast<int>(Phrase(b - kFirstPhraseCode).size());
}

// The row being drawn: the current column (it may pass the last one) and
// the current attribute.
struct Row {
    console::Video& video;
    int row;
    int c;
    std::uint8_t attr;

    void Fill(int col, std::uint8_t fill_attr, std::uint8_t ch, int count) {
        if (count > 0) video.PutText(col, row, fill_attr, console::FillText(ch, count));
    }
    void Mark(int col, std::uint8_t ch) { Fill(col, attr, ch, 1); }
    // The rest of the row from the current column, blank.
    void BlankRest() {
        if (c <= kLastColumn) Fill(c, attr, ' ', kLastColumn + 1 - c);
    }
    // One character of text; false when it lies past the last column, and
    // the line is then cut off with the right edge mark.
    bool PutChar(std::uint8_t ch) {
        if (c > kLastColumn) {
            Mark(kLastColumn, kRightEdgeMark);
            return false;
        }
        Fill(c++, attr, ch == kFormFeed ? ' ' : ch, 1);
        return true;
    }
};

// Reads over the part of the line scrolled off to the left and returns its
// width, counted from the indent. Only widths matter there; a highlight
// begun in it stays in force for the visible part. The fill takes the
// character and attribute of the last block run read.
int SkipScrolledPart(CodedLine& line, int indent, int h_offset, const Colours& colours, Row& row,
                     std::uint8_t& fill_char, std::uint8_t& fill_attr) {
    int w = indent;
    BlockRun run;
    while (!line.AtEnd() && w <= h_offset) {
        if (line.block) {
            line.p = ReadBlockRun(line.s, line.p, line.with_attr, run);
            fill_char = run.ch;
            fill_attr = line.with_attr ? run.attr : colours.NormalAttr;
            w += run.count;
            continue;
        }
        const std::uint8_t b = line.s[line.p++];
        if (b == kTab)
            w += kTabWidth;
        else if (line.IsPhrase(b))
            w += PhraseWidth(b);
        else if (IsHighlightOn(b))
            row.attr = colours.HighlightAttr;
        else if (IsHighlightOff(b))
            row.attr = colours.NormalAttr;
        else if (b != kPageBreak)
            w += 1;
    }
    return w;
}

// Block runs, clipped at the last column without a mark; every run is read.
void DrawRuns(CodedLine& line, Row& row, std::uint8_t normal) {
    BlockRun run;
    while (!line.AtEnd()) {
        line.p = ReadBlockRun(line.s, line.p, line.with_attr, run);
        if (row.c <= kLastColumn)
            row.Fill(row.c, line.with_attr ? run.attr : normal, run.ch,
                     std::min<int>(run.count, kLastColumn + 1 - row.c));
        row.c += run.count;
    }
}

// Text up to the line end, or until a character falls past the last column.
void DrawText(CodedLine& line, Row& row, const Colours& colours) {
    while (!line.AtEnd()) {
        const std::uint8_t b = line.s[line.p++];
        if (IsHighlightOn(b)) {
            row.attr = colours.HighlightAttr;
        } else if (IsHighlightOff(b)) {
            row.attr = colours.NormalAttr;
        } else if (b == kTab) {
            if (row.c <= kLastColumn)
                row.Fill(row.c, row.attr, ' ', std::min(kTabWidth, kLastColumn + 1 - row.c));
            row.c += kTabWidth;
        } else if (line.IsPhrase(b)) {
            // A phrase shows as its letters would.
            for (char ch : Phrase(b - kFirstPhraseCode))
                if (!row.PutChar(static_cast<std::uint8_t>(ch))) return;
        } else if (b != kPageBreak) {
            if (!row.PutChar(b)) return;
        }
    }
}

}  // namespace

void LineDrawer::DrawLine(int n, int r) {
    const ManuscriptImage& image = decoder_.image();
    const std::uint8_t normal = colours_.NormalAttr;
    Row row{video_, r, 1, normal};
    if (n < 1 || n > image.lineCount()) {
        row.BlankRest();
        return;
    }

    CodedLine line{image.stream(), image.lineOffsets(n), false, false, false};
    const bool raw = image.phraseCoding() != 0 && line.s[line.p] == kRawMarker;
    if (raw) ++line.p;
    decoder_.SetLineKind(line.s[line.p]);
    line.block = decoder_.LineIsBlock;
    line.with_attr = decoder_.BlockHasAttrs;
    line.phrase_codes = image.phraseCoding() != 0 && !raw && !line.block;
    int indent = 0;
    if (line.block) {
        ++line.p;
    } else {
        line.SkipHiddenPrefix();
        indent = image.leftMargin();
    }

    const int h_offset = view_ ? view_->hOffset : 0;
    row.c = indent + 1;
    if (h_offset > 0) {
        std::uint8_t fill_char = ' ', fill_attr = normal;
        const int w = SkipScrolledPart(line, indent, h_offset, colours_, row, fill_char, fill_attr);
        if (line.AtEnd() && w <= h_offset) {
            // Nothing of the line is visible.
            row.c = 1;
            row.BlankRest();
            row.Mark(1, kLeftEdgeMark);
            return;
        }
        row.c = w - h_offset + 1;
        row.Fill(1, fill_attr, fill_char, std::min(row.c - 1, kLastColumn));
    }

    // The text drawn next covers the margin wherever it starts earlier.
    if (!line.block) video_.PutText(1, r, normal, decoder_.marginText);
    if (line.block)
        DrawRuns(line, row, normal);
    else
        DrawText(line, row, colours_);
    row.BlankRest();
    if (h_offset > 0) row.Mark(1, kLeftEdgeMark);
}

}  // namespace tome::viewer
