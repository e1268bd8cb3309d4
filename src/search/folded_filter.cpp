#include "search/folded_filter.h"

#include <string>

#include "search/folded_match.h"
#include "text/unicode.h"
#include "text/utf8.h"
#include "viewer/image.h"
#include "viewer/line_decode.h"
#include "viewer/phrase_table.h"

namespace tome::search {

namespace {

constexpr bool IsAscii(char32_t ch) {
    return ch < 0x80;
}

}  // namespace

FoldedKeyFilter::FoldedKeyFilter(std::string_view key, bool phraseCoding)
    : phrase_coding_(phraseCoding) {
    std::string folded;
    AppendSearchFold(key, folded);
    std::u32string chosen;
    for (std::size_t at = 0; at < folded.size();) {
        const text::Utf8Char next = text::DecodeUtf8Char(std::string_view(folded).substr(at));
        at += next.length;
        // Malformed bytes are matched as they stand; they are not asked for.
        if (next.status != text::Utf8Char::kGood || next.ch == 0) continue;
        if (chosen.find(next.ch) == std::u32string::npos && chosen.size() < sizeof(Characters) * 8)
            chosen += next.ch;
    }
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const auto bit = static_cast<Characters>(Characters{1} << k);
        all_ |= bit;
        AddCharacter(chosen[k], bit);
    }
    coded_ = plain_;
    for (int code = viewer::kFirstPhraseCode; code <= viewer::kLastPhraseCode; ++code) {
        coded_[code] = 0;
        for (const char ch : viewer::Phrase(code - viewer::kFirstPhraseCode))
            coded_[code] |= plain_[static_cast<std::uint8_t>(ch)];
    }
}

void FoldedKeyFilter::AddCharacter(char32_t ch, Characters bit) {
    AddSource(ch, bit);
    for (const char32_t source : text::CharactersFoldingTo(ch)) AddSource(source, bit);
}

void FoldedKeyFilter::AddSource(char32_t source, Characters bit) {
    if (IsAscii(source)) {
        plain_[source] |= bit;
        if (source == ' ') plain_[viewer::kTab] |= bit;
        return;
    }
    std::string bytes;
    text::AppendUtf8(bytes, source);
    const std::size_t n = bytes.size();
    pairs_[PairOf(static_cast<std::uint8_t>(bytes[n - 2]),
                  static_cast<std::uint8_t>(bytes[n - 1]))] |= bit;
}

// The bytes are read as the line walk reads them. Every byte above ASCII
// that stands in the text (in a run, or outside one where nothing is
// phrase-coded) is paired with the one before it in the text.
bool FoldedKeyFilter::MayHold(const std::uint8_t* line) const {
    if (all_ == 0) return true;
    const bool raw = viewer::LineWalk::IsRawLine(line, phrase_coding_);
    const std::uint8_t* p = raw ? line + 1 : line;
    if (viewer::LineWalk::IsBlockMark(*p)) return true;
    const bool codes = phrase_coding_ && !raw;
    const std::array<Characters, 256>& shows = codes ? coded_ : plain_;
    Characters seen = 0;
    std::uint8_t last = 0;  // the text's last byte while it is above ASCII
    bool in_run = false;
    for (std::uint8_t b; (b = *p) != viewer::kLineEnd; ++p) {
        if (IsAscii(b)) {
            in_run = false;
            seen |= shows[b];
            // A highlight code stands for no text: the bytes around it meet.
            if (!viewer::IsHighlightOn(b) && !viewer::IsHighlightOff(b)) last = 0;
            continue;
        }
        // The run byte opens a run, and ends one that it stands behind.
        if (b == viewer::unicode::kRunOpen) {
            in_run = true;
            continue;
        }
        if (!in_run && codes) {
            seen |= shows[b];
            last = 0;
            continue;
        }
        if (last != 0) seen |= pairs_[PairOf(last, b)];
        last = b;
    }
    return seen == all_;
}

}  // namespace tome::search
