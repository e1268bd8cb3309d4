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
constexpr int kTabWidth = 8;
constexpr std::string_view kScreenOnlyPrefix = "-C-";
constexpr std::string_view kLinkMarkerStart = "[X";
constexpr std::uint8_t kLinkMarkerEnd = ']';

bool StartsWith(const std::uint8_t* stream, std::size_t p, std::string_view prefix) {
    // Compared byte by byte, so the line's end byte stops the comparison.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (stream[p + i] != static_cast<std::uint8_t>(prefix[i])) return false;
    return true;
}

// The state of one DrawLine call.
struct Row {
    console::Video& video;
    int row;
    int c = 1;  // current column; may pass the last column
    std::uint8_t attr;

    void Put(std::string_view text) { video.PutText(c, row, attr, text); }
    void Blanks(int count, std::uint8_t blank_attr) {
        if (count > 0) video.PutText(c, row, blank_attr, console::FillText(' ', count));
    }
    // One visible character; false when it lies past the last column, and
    // the line is then cut off with the right edge mark.
    bool PutChar(std::uint8_t ch) {
        if (c > kLastColumn) {
            video.PutText(kLastColumn, row, attr,
                          std::string(1, static_cast<char>(kRightEdgeMark)));
            return false;
        }
        Put(std::string(1, static_cast<char>(ch == kFormFeed ? ' ' : ch)));
        ++c;
        return true;
    }
};

}  // namespace

void LineDrawer::DrawLine(int n, int r) {
    const ManuscriptImage& image = decoder_.image();
    const std::uint8_t normal = colours_.NormalAttr;
    Row row{video_, r, 1, normal};

    if (n < 1 || n > image.lineCount()) {
        row.Blanks(kLastColumn, normal);
        return;
    }

    const std::uint8_t* s = image.stream();
    std::size_t p = image.lineOffset(n);
    const bool phrases = image.phraseCoding() != 0;
    const bool raw = phrases && s[p] == kRawMarker;
    if (raw) ++p;
    decoder_.SetLineKind(s[p]);
    const bool block = decoder_.LineIsBlock;
    const bool with_attr = decoder_.BlockHasAttrs;
    const bool phrase_codes = phrases && !raw && !block;

    int indent = 0;
    if (block) {
        ++p;
    } else {
        if (StartsWith(s, p, kScreenOnlyPrefix)) {
            p += kScreenOnlyPrefix.size();
        } else if (StartsWith(s, p, kLinkMarkerStart)) {
            // The marker runs through its first ']'; one without it hides
            // the rest of the line.
            p += kLinkMarkerStart.size();
            while (s[p] != kLineEnd && s[p] != kLinkMarkerEnd) ++p;
            if (s[p] == kLinkMarkerEnd) ++p;
        }
        indent = image.leftMargin();
    }

    const int h_offset = view_ ? view_->hOffset : 0;
    if (h_offset == 0) {
        row.c = indent + 1;
    } else {
        // Walk the part scrolled off to the left, measuring widths. A
        // highlight begun there stays in force for the visible part.
        std::uint8_t fill_char = ' ', fill_attr = normal;
        int w = indent;
        BlockRun run;
        while (s[p] != kLineEnd && w <= h_offset) {
            if (block) {
                p = ReadBlockRun(s, p, with_attr, run);
                fill_char = run.ch;
                fill_attr = with_attr ? run.attr : normal;
                w += run.count;
                continue;
            }
            const std::uint8_t b = s[p++];
            if (b == kTab)
                w += kTabWidth;
            else if (phrase_codes && b >= kFirstPhraseCode && b <= kLastPhraseCode)
                w += static_cast<int>(Phrase(b - kFirstPhraseCode).size());
            else if (IsHighlightOn(b))
                row.attr = colours_.HighlightAttr;
            else if (IsHighlightOff(b))
                row.attr = normal;
            else if (b != kPageBreak)
                w += 1;
        }
        if (s[p] == kLineEnd && w <= h_offset) {
            // Nothing of the line is visible.
            row.c = 1;
            row.Blanks(kLastColumn, row.attr);
            video_.PutText(1, r, row.attr, std::string(1, static_cast<char>(kLeftEdgeMark)));
            return;
        }
        row.c = 1;
        const int start = w - h_offset + 1;
        if (start > 1)
            video_.PutText(1, r, fill_attr,
                           console::FillText(fill_char, std::min(start - 1, kLastColumn)));
        row.c = start;
    }

    if (!block && indent > 0) video_.PutText(1, r, normal, decoder_.marginText);

    bool cut = false;
    BlockRun run;
    while (s[p] != kLineEnd && !cut) {
        if (block) {
            p = ReadBlockRun(s, p, with_attr, run);
            if (row.c <= kLastColumn) {
                const int k = std::min<int>(run.count, kLastColumn + 1 - row.c);
                video_.PutText(row.c, r, with_attr ? run.attr : normal,
                               console::FillText(run.ch, k));
            }
            row.c += run.count;
            continue;
        }
        const std::uint8_t b = s[p++];
        if (IsHighlightOn(b)) {
            row.attr = colours_.HighlightAttr;
        } else if (IsHighlightOff(b)) {
            row.attr = normal;
        } else if (b == kTab) {
            if (row.c <= kLastColumn)
                row.Blanks(std::min(kTabWidth, kLastColumn + 1 - row.c), row.attr);
            row.c += kTabWidth;
        } else if (phrase_codes && b >= kFirstPhraseCode && b <= kLastPhraseCode) {
            // A phrase shows as its letters would: those past the last
            // column cut the line off.
            for (char ch : Phrase(b - kFirstPhraseCode))
                if (!row.PutChar(static_cast<std::uint8_t>(ch))) {
                    cut = true;
                    break;
                }
        } else if (b != kPageBreak) {
            cut = !row.PutChar(b);
        }
    }

    if (row.c <= kLastColumn) row.Blanks(kLastColumn + 1 - row.c, row.attr);
    if (h_offset > 0)
        video_.PutText(1, r, row.attr, std::string(1, static_cast<char>(kLeftEdgeMark)));
}

}  // namespace tome::viewer
