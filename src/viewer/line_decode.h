// Line decoding shared by every reader of the manuscript: the walk over a
// coded line, the plain text of a line, the line-kind flags, block-line runs
// and the margin text.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/unicode.h"
#include "viewer/image.h"
#include "viewer/phrase_table.h"

namespace tome::viewer {

constexpr int kMaxLineText = 255;
constexpr int kMaxMarginText = 80;

// One run of a block line as read from the stream.
struct BlockRun {
    std::uint8_t attr = 0;  // only in a block line with attributes
    std::uint8_t ch = 0;
    std::uint8_t count = 0;
    bool cut = false;  // the line end came before the run's last byte
    // In a Unicode image a run whose ch is unicode::kClusterRun repeats
    // this grapheme cluster, `width` columns each (1 or 2).
    std::uint8_t width = 1;
    std::string_view cluster = {};
};

// The columns a run takes on screen.
constexpr int RunColumns(const BlockRun& run) {
    return run.count * run.width;
}

// Reads one run at stream position p (escapes 0 0 digit count three bytes);
// returns the position after it. Never reads past the line's end byte: a run
// cut short by the line end stops there (the missing bytes read as 0, and
// cut is set); the 13 is not consumed, even where an escape digit is due. In
// a Unicode image (`unicode`) a cluster run's cluster is a view of the
// stream; a width other than 2 reads as 1, as the image check allows only
// those.
std::size_t ReadBlockRun(const std::uint8_t* stream, std::size_t p, bool with_attr, BlockRun& run,
                         bool unicode = false);

// What a coded line holds, in order: the one reader of a coded line.
enum class ItemKind : std::uint8_t {
    kChar,          // a character shown as itself: byte
    kPhrase,        // a phrase code: phrase holds its letters
    kHighlightOn,   // byte is the code: 3, 6 or 16
    kHighlightOff,  // byte is the code: 4, 5 or 17
    kTab,           // eight blank columns
    kPageBreak,     // the tilde: in the text, but no column on screen
    kFormFeed,      // one blank column on screen
    kRun,           // a run of a block line
    kUnicode,       // a run of UTF-8 in a Unicode image: phrase holds its bytes
};

struct LineItem {
    ItemKind kind = ItemKind::kChar;
    std::uint8_t byte = 0;    // the coded byte (not for a run)
    bool hidden = false;      // inside the hidden prefix, which the page does not show
    std::string_view phrase;  // a phrase's letters, or a run's UTF-8
    BlockRun run;
};

// The prefix that opens a text line (behind a raw marker) and that the page
// hides: "-C-" marks a screen-only line, "[X" a program link's marker.
enum class LinePrefix : std::uint8_t { kNone, kScreenOnly, kProgramLink };

// What a text line's text makes of the line by its first bytes: the one rule
// of the reader, the source parser and the imports. Byte by byte, so that a
// code in front of the prefix or inside it keeps it from counting.
constexpr LinePrefix TextLinePrefix(std::string_view text) {
    if (text.starts_with(kScreenOnlyPrefix)) return LinePrefix::kScreenOnly;
    if (text.starts_with(kLinkMarkerStart)) return LinePrefix::kProgramLink;
    return LinePrefix::kNone;
}
// No prefix is longer: the bytes that decide it.
constexpr std::size_t kLongestLinePrefix =
    std::max(kScreenOnlyPrefix.size(), kLinkMarkerStart.size());

// Walks a coded line from its first byte to its end byte:
//     for (LineWalk walk(image, n); !walk.AtEnd();) { LineItem item = walk.Next(); ... }
// The raw marker is read over; a block line yields only runs. In a Unicode
// image (`unicode`) the byte 0xFF of a text line opens a run of UTF-8, or,
// right in front of a tilde, makes the tilde a character shown as itself:
// a run whose bytes are that tilde.
class LineWalk {
  public:
    LineWalk(const std::uint8_t* line, bool phraseCoding, bool unicode = false)
        : s_(line), unicode_(unicode) {
        raw_ = IsRawLine(s_, phraseCoding);
        p_ = raw_ ? 1 : 0;
        with_attr_ = s_[p_] == kBlockWithAttrs;
        block_ = IsBlockMark(s_[p_]);
        if (block_) {
            ++p_;
            return;
        }
        phrase_codes_ = phraseCoding && !raw_;
        hidden_end_ = p_;
        if (s_[p_] == kScreenOnlyPrefix[0] || s_[p_] == kLinkMarkerStart[0]) {
            // Out of line, and without this, so that the walk stays in
            // registers.
            const HiddenPrefix hidden = FindHiddenPrefix(s_ + p_);
            prefix_ = hidden.prefix;
            hidden_end_ = p_ + hidden.length;
        }
    }
    // Line n, 1..lineCount.
    LineWalk(const ManuscriptImage& image, LineNumber n)
        : LineWalk(image.Line(n), image.phraseCoding() != 0, image.IsUnicode()) {}

    // The line kind by its first bytes: a raw marker (only with phrase
    // coding), and behind it the mark of a block line.
    static constexpr bool IsRawLine(const std::uint8_t* line, bool phraseCoding) {
        return phraseCoding && line[0] == kRawMarker;
    }
    static constexpr bool IsBlockMark(std::uint8_t byte) {
        return byte == kBlockWithAttrs || byte == kBlockPlain;
    }

    bool IsBlock() const { return block_; }
    bool BlockHasAttrs() const { return with_attr_; }
    bool IsRaw() const { return raw_; }
    bool IsUnicode() const { return unicode_; }
    LinePrefix Prefix() const { return prefix_; }

    // The kind of a text line's byte outside the phrase codes.
    static constexpr ItemKind TextKind(std::uint8_t byte) { return kByteKinds[byte]; }

    bool AtEnd() const { return s_[p_] == kLineEnd; }
    // The next item lies in the hidden prefix.
    bool Hidden() const { return p_ < hidden_end_; }
    LineItem Next() {
        LineItem item;
        if (block_) {
            item.kind = ItemKind::kRun;
            p_ = ReadBlockRun(s_, p_, with_attr_, item.run, unicode_);
            return item;
        }
        item.hidden = Hidden();
        item.byte = s_[p_++];
        if (phrase_codes_ && item.byte >= kFirstPhraseCode && item.byte <= kLastPhraseCode) {
            item.kind = ItemKind::kPhrase;
            item.phrase = Phrase(item.byte - kFirstPhraseCode);
        } else if (item.byte == unicode::kRunOpen && unicode_) {
            ReadRun(item);
        } else {
            item.kind = kByteKinds[item.byte];
        }
        return item;
    }

  private:
    struct HiddenPrefix {
        LinePrefix prefix;
        std::size_t length;
    };
    static HiddenPrefix FindHiddenPrefix(const std::uint8_t* text);
    // The run behind its opening byte, up to the first byte below 0x80: the
    // line's end byte at the latest; or the tilde right behind it.
    void ReadRun(LineItem& item) {
        const std::size_t start = p_;
        if (s_[p_] == unicode::kShownTilde)
            ++p_;
        else
            while (unicode::InRun(s_[p_])) ++p_;
        item.kind = ItemKind::kUnicode;
        item.phrase = std::string_view(reinterpret_cast<const char*>(s_ + start), p_ - start);
    }

    // The kind of each byte of a text line outside the phrase codes.
    static constexpr std::array<ItemKind, 256> kByteKinds = [] {
        std::array<ItemKind, 256> kinds{};
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            kinds[b] = IsHighlightOn(byte)    ? ItemKind::kHighlightOn
                       : IsHighlightOff(byte) ? ItemKind::kHighlightOff
                       : byte == kTab         ? ItemKind::kTab
                       : byte == kPageBreak   ? ItemKind::kPageBreak
                       : byte == kFormFeed    ? ItemKind::kFormFeed
                                              : ItemKind::kChar;
        }
        return kinds;
    }();

    const std::uint8_t* s_;
    std::size_t p_ = 0;
    std::size_t hidden_end_ = 0;  // the first byte behind the hidden prefix
    bool raw_ = false;
    bool block_ = false;
    bool with_attr_ = false;
    bool phrase_codes_ = false;
    bool unicode_ = false;
    LinePrefix prefix_ = LinePrefix::kNone;
};

// The columns a byte of a text line takes on screen: eight for a tab; none
// for a highlight code or the tilde; a phrase's letters for a phrase code
// where `phrase_codes` holds (a phrase-coded line that is not raw); one for
// any other byte. The line walk, the image check and the source parser
// count by this one rule.
constexpr int ByteColumns(std::uint8_t byte, bool phrase_codes) {
    if (phrase_codes && byte >= kFirstPhraseCode && byte <= kLastPhraseCode)
        return static_cast<int>(Phrase(byte - kFirstPhraseCode).size());
    if (byte == kTab) return kTabWidth;
    return IsHighlightOn(byte) || IsHighlightOff(byte) || byte == kPageBreak ? 0 : 1;
}

// The columns an item takes on screen, and the bytes it stands for in the
// line's text (highlight codes left out): a run of UTF-8 takes its
// clusters' columns and stands for its bytes.
inline int ItemColumns(const LineItem& item) {
    if (item.kind == ItemKind::kRun) return RunColumns(item.run);
    if (item.kind == ItemKind::kUnicode) return text::TextColumns(item.phrase);
    return ByteColumns(item.byte, item.kind == ItemKind::kPhrase);
}
inline int ItemTextLength(const LineItem& item) {
    if (item.kind == ItemKind::kUnicode) return static_cast<int>(item.phrase.size());
    return item.kind == ItemKind::kPageBreak ? 1 : ItemColumns(item);
}

// The columns a coded line takes on screen, from its first byte up to its end
// byte: the margin for a text line, eight for a tab, a phrase's length for a
// phrase code, a run's count times its width for a block run, nothing for the raw marker, the
// highlight codes and the tilde, a run of UTF-8's columns in a Unicode image
// (`unicode`), one for any other byte. Counted in 64 bits, so that a damaged
// line of any length is measured whole.
std::int64_t LineWidth(const std::uint8_t* line, bool phraseCoding, int leftMargin,
                       bool unicode = false);

// Appends the plain characters of the walk's line, at most 255 of them: a
// block line's runs with control characters as blanks; a text line's with
// tabs as eight blanks, phrases as their letters and the highlight codes only
// where keepCodes keeps them. In a Unicode image the text is UTF-8: a run's
// bytes as they are, a block line's characters as UTF-8, the page-break mark
// as unicode::kPageBreakText; a run counts its columns against the 255, where
// every other byte counts one.
void AppendLineText(LineWalk& walk, bool keepCodes, std::string& out);

// The byte that stands for the page-break mark in a text line's text.
constexpr char PageBreakInText(bool unicode) {
    return static_cast<char>(unicode ? unicode::kPageBreakText : kPageBreak);
}

class LineDecoder {
  public:
    explicit LineDecoder(const ManuscriptImage& image) : image_(image) {}

    // The plain characters of line n (1-based), at most 255 (in UTF-8, and
    // counted as AppendLineText counts, in a Unicode image); empty beyond
    // lineCount (the flags then keep their values). keepCodes keeps the
    // highlight codes 3, 4, 5, 6, 16, 17 in place.
    std::string LineText(LineNumber n, bool keepCodes);
    void LineText(LineNumber n, bool keepCodes, std::string& out);  // reuses out's storage
    void ClearLineKind() { BlockHasAttrs = LineIsBlock = false; }
    void SetLineKind(const LineWalk& walk) {
        BlockHasAttrs = walk.BlockHasAttrs();
        LineIsBlock = walk.IsBlock();
    }
    void MakeMarginText();  // leftMargin spaces, at most 80

    bool BlockHasAttrs = false;
    bool LineIsBlock = false;
    std::string marginText;

    const ManuscriptImage& image() const { return image_; }

  private:
    const ManuscriptImage& image_;
};

}  // namespace tome::viewer
