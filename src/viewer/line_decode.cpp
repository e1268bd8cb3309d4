#include "viewer/line_decode.h"

#include <algorithm>

#include "viewer/phrase_table.h"

namespace tome::viewer {

namespace {

// The value an escape 0 0 digit stands for.
std::uint8_t EscapeValue(std::uint8_t digit) {
    switch (digit) {
        case '1':
            return 9;
        case '2':
            return 10;
        case '3':
            return 13;
        case '4':
            return 26;
        case '5':
            return 27;
        default:
            return 0;
    }
}

// Reads one run byte at p into value and returns the position after it. The
// line's end byte is never consumed, not even as an escape digit: at the
// line end the value is 0, p stays and cut is set.
std::size_t ReadRunByte(const std::uint8_t* stream, std::size_t p, std::uint8_t& value, bool& cut) {
    value = 0;
    if (stream[p] == kLineEnd) {
        cut = true;
        return p;
    }
    if (stream[p] != 0 || stream[p + 1] != 0) {
        value = stream[p];
        return p + 1;
    }
    if (stream[p + 2] == kLineEnd) {
        cut = true;
        return p + 2;
    }
    value = EscapeValue(stream[p + 2]);
    return p + 3;
}

// Collects decoded characters up to the 255-character limit.
class TextSink {
  public:
    bool full() const { return length_ == kMaxLineText; }
    void Put(char c) {
        if (!full()) buffer_[length_++] = c;
    }
    void Put(char c, int count) {
        const int n = std::min(count, kMaxLineText - length_);
        std::fill_n(buffer_ + length_, n, c);
        length_ += n;
    }
    void Put(std::string_view text) {
        const int n = std::min<int>(static_cast<int>(text.size()), kMaxLineText - length_);
        std::copy_n(text.begin(), n, buffer_ + length_);
        length_ += n;
    }
    void CopyTo(std::string& out) const { out.assign(buffer_, length_); }

  private:
    char buffer_[kMaxLineText];
    int length_ = 0;
};

void DecodeBlockLine(const std::uint8_t* stream, std::size_t p, bool with_attr, TextSink& text) {
    BlockRun run;
    while (stream[p] != kLineEnd && !text.full()) {
        p = ReadBlockRun(stream, p, with_attr, run);
        text.Put(run.ch < 32 ? ' ' : static_cast<char>(run.ch), run.count);
    }
}

void DecodeTextLine(const std::uint8_t* stream, std::size_t p, bool phrases, bool keepCodes,
                    TextSink& text) {
    for (; stream[p] != kLineEnd && !text.full(); ++p) {
        const std::uint8_t b = stream[p];
        if (b == kTab)
            text.Put(' ', kTabWidth);
        else if (phrases && b >= kFirstPhraseCode && b <= kLastPhraseCode)
            text.Put(Phrase(b - kFirstPhraseCode));
        else if (IsHighlightOn(b) || IsHighlightOff(b)) {
            if (keepCodes) text.Put(static_cast<char>(b));
        } else
            text.Put(static_cast<char>(b));
    }
}

}  // namespace

std::size_t ReadBlockRun(const std::uint8_t* stream, std::size_t p, bool with_attr, BlockRun& run) {
    run = BlockRun{};
    if (with_attr) p = ReadRunByte(stream, p, run.attr, run.cut);
    p = ReadRunByte(stream, p, run.ch, run.cut);
    return ReadRunByte(stream, p, run.count, run.cut);
}

int LineWidth(const std::uint8_t* line, bool phraseCoding, int leftMargin) {
    int width = 0;
    if (line[0] == kBlockWithAttrs || line[0] == kBlockPlain) {
        BlockRun run;
        for (std::size_t p = 1; line[p] != kLineEnd;) {
            p = ReadBlockRun(line, p, line[0] == kBlockWithAttrs, run);
            width += run.count;
        }
        return width;
    }
    const bool raw = phraseCoding && line[0] == kRawMarker;
    width = leftMargin;
    for (std::size_t p = raw ? 1 : 0; line[p] != kLineEnd; ++p) {
        const std::uint8_t b = line[p];
        if (b == kTab)
            width += kTabWidth;
        else if (phraseCoding && !raw && b >= kFirstPhraseCode && b <= kLastPhraseCode)
            width += static_cast<int>(Phrase(b - kFirstPhraseCode).size());
        else if (!IsHighlightOn(b) && !IsHighlightOff(b) && b != kPageBreak)
            ++width;
    }
    return width;
}

void LineDecoder::LineText(int n, bool keepCodes, std::string& out) {
    out.clear();
    if (n < 1 || n > image_.lineCount()) return;

    const std::uint8_t* stream = image_.stream();
    std::size_t p = image_.lineOffsets(n);
    SetLineKind(stream[p]);
    TextSink text;
    if (LineIsBlock) {
        DecodeBlockLine(stream, p + 1, BlockHasAttrs, text);
    } else {
        const bool phrases = image_.phraseCoding() != 0;
        const bool raw = phrases && stream[p] == kRawMarker;
        DecodeTextLine(stream, raw ? p + 1 : p, phrases && !raw, keepCodes, text);
    }
    text.CopyTo(out);
}

std::string LineDecoder::LineText(int n, bool keepCodes) {
    std::string text;
    LineText(n, keepCodes, text);
    return text;
}

void LineDecoder::MakeMarginText() {
    marginText.assign(std::min<int>(image_.leftMargin(), kMaxMarginText), ' ');
}

}  // namespace tome::viewer
