#include "viewer/line_decode.h"

#include <algorithm>

#include "text/cp437.h"
#include "text/utf8.h"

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

// A cluster run's length byte and cluster, up to the line's end byte at
// the latest.
std::size_t ReadCluster(const std::uint8_t* stream, std::size_t p, BlockRun& run) {
    std::uint8_t length = 0;
    p = ReadRunByte(stream, p, length, run.cut);
    const std::size_t start = p;
    while (p - start < length && stream[p] != kLineEnd) ++p;
    run.cut = run.cut || p - start < length;
    run.cluster = std::string_view(reinterpret_cast<const char*>(stream + start), p - start);
    run.width = text::ClusterWidth(run.cluster) == 2 ? 2 : 1;
    return p;
}

// Collects decoded characters up to the 255-character limit, into the end
// of `out`. A run of UTF-8 counts its columns against the limit and is cut
// between clusters.
class TextSink {
  public:
    explicit TextSink(std::string& out) : out_(out) { out_.reserve(out_.size() + kMaxLineText); }
    bool full() const { return length_ == kMaxLineText; }
    void Put(char c) {
        if (!full()) {
            out_ += c;
            ++length_;
        }
    }
    void Put(char c, int count) {
        const int n = std::min(count, kMaxLineText - length_);
        out_.append(static_cast<std::size_t>(n), c);
        length_ += n;
    }
    void Put(std::string_view text) {
        const int n = std::min<int>(static_cast<int>(text.size()), kMaxLineText - length_);
        out_.append(text.substr(0, static_cast<std::size_t>(n)));
        length_ += n;
    }
    void PutUtf8(std::string_view run) {
        const int room = kMaxLineText - length_;
        int columns = text::TextColumns(run);
        if (columns > room) {
            run = run.substr(0, text::CutToColumns(run, room));
            columns = text::TextColumns(run);
        }
        out_.append(run);
        length_ += columns;
    }

  private:
    std::string& out_;
    int length_ = 0;
};

// A block line's runs, control characters shown as blanks; in a Unicode
// image the others as UTF-8.
void DecodeRuns(LineWalk& walk, TextSink& text) {
    std::string utf8;
    while (!walk.AtEnd() && !text.full()) {
        const BlockRun run = walk.Next().run;
        if (!run.cluster.empty())
            for (int k = 0; k < run.count && !text.full(); ++k) text.PutUtf8(run.cluster);
        else if (run.ch < 32)
            text.Put(' ', run.count);
        else if (run.ch < 0x80 || !walk.IsUnicode())
            text.Put(static_cast<char>(run.ch), run.count);
        else
            for (int k = 0; k < run.count && !text.full(); ++k) {
                utf8.clear();
                text::AppendUtf8(utf8, text::Cp437ToUnicode(run.ch));
                text.PutUtf8(utf8);
            }
    }
}

// A text line's characters: tabs as eight blanks, phrases as their letters,
// runs of UTF-8 as their bytes, the highlight codes only where they are kept.
void DecodeText(LineWalk& walk, bool keepCodes, TextSink& text) {
    while (!walk.AtEnd() && !text.full()) {
        const LineItem item = walk.Next();
        switch (item.kind) {
            case ItemKind::kTab:
                text.Put(' ', kTabWidth);
                break;
            case ItemKind::kPhrase:
                text.Put(item.phrase);
                break;
            case ItemKind::kUnicode:
                text.PutUtf8(item.phrase);
                break;
            case ItemKind::kHighlightOn:
            case ItemKind::kHighlightOff:
                if (keepCodes) text.Put(static_cast<char>(item.byte));
                break;
            case ItemKind::kPageBreak:
                text.Put(static_cast<char>(walk.IsUnicode() ? unicode::kPageBreakText : item.byte));
                break;
            default:
                text.Put(static_cast<char>(item.byte));
                break;
        }
    }
}

}  // namespace

std::size_t ReadBlockRun(const std::uint8_t* stream, std::size_t p, bool with_attr, BlockRun& run,
                         bool unicode) {
    run = BlockRun{};
    if (with_attr) p = ReadRunByte(stream, p, run.attr, run.cut);
    p = ReadRunByte(stream, p, run.ch, run.cut);
    if (unicode && run.ch == unicode::kClusterRun && !run.cut) p = ReadCluster(stream, p, run);
    return ReadRunByte(stream, p, run.count, run.cut);
}

LineWalk::HiddenPrefix LineWalk::FindHiddenPrefix(const std::uint8_t* text) {
    std::size_t opening = 0;
    while (opening < kLongestLinePrefix && text[opening] != kLineEnd) ++opening;
    const LinePrefix prefix =
        TextLinePrefix(std::string_view(reinterpret_cast<const char*>(text), opening));
    if (prefix == LinePrefix::kScreenOnly) return {prefix, kScreenOnlyPrefix.size()};
    if (prefix == LinePrefix::kNone) return {prefix, 0};
    // The marker runs through its first "]"; without one it hides the rest
    // of the line.
    std::size_t i = kLinkMarkerStart.size();
    while (text[i] != kLineEnd && text[i] != kLinkMarkerEnd) ++i;
    if (text[i] != kLineEnd) ++i;
    return {LinePrefix::kProgramLink, i};
}

std::int64_t LineWidth(const std::uint8_t* line, bool phraseCoding, int leftMargin, bool unicode) {
    LineWalk walk(line, phraseCoding, unicode);
    std::int64_t width = walk.IsBlock() ? 0 : leftMargin;
    while (!walk.AtEnd()) width += ItemColumns(walk.Next());
    return width;
}

void AppendLineText(LineWalk& walk, bool keepCodes, std::string& out) {
    TextSink text(out);
    if (walk.IsBlock())
        DecodeRuns(walk, text);
    else
        DecodeText(walk, keepCodes, text);
}

void LineDecoder::LineText(LineNumber n, bool keepCodes, std::string& out) {
    out.clear();
    if (n < 1 || n > image_.lineCount()) return;

    LineWalk walk(image_, n);
    SetLineKind(walk);
    AppendLineText(walk, keepCodes, out);
}

std::string LineDecoder::LineText(LineNumber n, bool keepCodes) {
    std::string text;
    LineText(n, keepCodes, text);
    return text;
}

void LineDecoder::MakeMarginText() {
    marginText.assign(std::min<int>(image_.leftMargin(), kMaxMarginText), ' ');
}

}  // namespace tome::viewer
