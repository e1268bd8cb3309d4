#include "text/unicode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "text/unicode_blocks.h"
#include "text/unicode_tables.h"
#include "text/utf8.h"

namespace tome::text {

using tables::GraphemeClass;

// Only the summary below is made, in this file: inline, so that the
// compiler keeps its making out of the way of the calls that read it.
inline BlockSummary::BlockSummary() {
    other_.fill(true);
    widths_.fill(1);
    for (std::size_t i = 0; i < tables::kGraphemeClassCount; ++i) {
        const auto& range = tables::kGraphemeClasses[i];
        if (range.value == GraphemeClass::kOther) continue;
        for (char32_t block = range.first >> kShift;
             block <= (range.last >> kShift) && block < kBlocks; ++block)
            other_[block] = false;
    }
    for (std::size_t i = 0; i < tables::kWidthCount; ++i) {
        const auto& range = tables::kWidths[i];
        for (char32_t block = range.first >> kShift;
             block <= (range.last >> kShift) && block < kBlocks; ++block) {
            const bool whole =
                range.first <= block << kShift && range.last >= ((block + 1) << kShift) - 1;
            widths_[block] = whole && widths_[block] == 1 ? range.width : kMixed;
        }
    }
}

namespace {

// The summary, within this file where the compiler sees it whole.
const BlockSummary& Summary() {
    static const BlockSummary blocks;
    return blocks;
}

// The entry of a sorted range table that holds `ch`, or nullptr.
template <typename Entry>
const Entry* FindRange(const Entry* table, std::size_t count, char32_t ch) {
    const Entry* end = table + count;
    const Entry* it =
        std::upper_bound(table, end, ch, [](char32_t c, const Entry& e) { return c < e.first; });
    if (it == table) return nullptr;
    --it;
    return ch <= it->last ? it : nullptr;
}

// The entry of a sorted table of single characters for `ch`, or nullptr.
template <typename Entry>
const Entry* FindEntry(const Entry* table, std::size_t count, char32_t ch) {
    const Entry* end = table + count;
    const Entry* it =
        std::lower_bound(table, end, ch, [](const Entry& e, char32_t c) { return e.ch < c; });
    return it != end && it->ch == ch ? it : nullptr;
}

GraphemeClass ClassOf(char32_t ch) {
    // Printable ASCII, the blank before a word of another script among it,
    // shares its block with the controls.
    if ((ch >= 0x20 && ch < 0x7F) || Summary().AllOther(ch)) return GraphemeClass::kOther;
    const auto* range = FindRange(tables::kGraphemeClasses, tables::kGraphemeClassCount, ch);
    return range ? range->value : GraphemeClass::kOther;
}

bool IsEmoji(char32_t ch) {
    return FindRange(tables::kEmoji, tables::kEmojiCount, ch) != nullptr;
}

constexpr char32_t kEmojiSelector = 0xFE0F;

// A character of text, or a malformed stretch of bytes (as U+FFFD).
struct Decoded {
    char32_t ch;
    std::size_t length;
    bool good;
};

Decoded DecodeAt(std::string_view text, std::size_t at) {
    const Utf8Char next = DecodeUtf8Char(text.substr(at));
    if (next.status == Utf8Char::kGood) return {next.ch, next.length, true};
    return {kReplacementCharacter, next.length, false};
}

bool IsControl(GraphemeClass c) {
    return c == GraphemeClass::kControl || c == GraphemeClass::kCR || c == GraphemeClass::kLF;
}

// Whether text segmentation keeps `next` in the cluster behind `prev`, the
// rules about runs (emoji sequences, regional indicator pairs) told by
// `emoji_run` (an Extended_Pictographic, Extend characters and a ZWJ came
// before) and `odd_indicators` (an odd number of regional indicators end the
// text before).
bool Joins(GraphemeClass prev, GraphemeClass next, bool emoji_run, bool odd_indicators) {
    using enum GraphemeClass;
    if (prev == kCR && next == kLF) return true;
    if (IsControl(prev) || IsControl(next)) return false;
    if (prev == kL && (next == kL || next == kV || next == kLV || next == kLVT)) return true;
    if ((prev == kLV || prev == kV) && (next == kV || next == kT)) return true;
    if ((prev == kLVT || prev == kT) && next == kT) return true;
    if (next == kExtend || next == kZWJ || next == kSpacingMark) return true;
    if (prev == kPrepend) return true;
    if (prev == kZWJ && next == kExtendedPictographic && emoji_run) return true;
    return prev == kRegionalIndicator && next == kRegionalIndicator && odd_indicators;
}

}  // namespace

const BlockSummary& Blocks() {
    return Summary();
}

const char* UnicodeVersion() {
    return tables::kUnicodeVersion;
}

int CellWidth(char32_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return 1;
    if (const int width = Summary().Width(ch); width != BlockSummary::kMixed) return width;
    const auto* range = FindRange(tables::kWidths, tables::kWidthCount, ch);
    return range ? range->width : 1;
}

FoldedCase FoldCase(char32_t ch) {
    const auto* fold = FindEntry(tables::kCaseFolds, tables::kCaseFoldCount, ch);
    if (!fold) return {{ch, 0, 0}, 1};
    FoldedCase folded{{fold->folded[0], fold->folded[1], fold->folded[2]}, 1};
    while (folded.count < 3 && folded.chars[folded.count] != 0) ++folded.count;
    return folded;
}

std::u32string CharactersFoldingTo(char32_t ch) {
    std::u32string found;
    if (ch == 0) return found;  // the zeros are the folds' unused places
    for (std::size_t i = 0; i < tables::kCaseFoldCount; ++i) {
        const tables::CaseFold& fold = tables::kCaseFolds[i];
        if (std::find(std::begin(fold.folded), std::end(fold.folded), ch) != std::end(fold.folded))
            found += fold.ch;
    }
    return found;
}

std::string FoldCase(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded next = DecodeAt(text, at);
        if (!next.good) {
            folded.append(text.substr(at, next.length));
        } else {
            const FoldedCase f = FoldCase(next.ch);
            for (int i = 0; i < f.count; ++i) AppendUtf8(folded, f.chars[i]);
        }
        at += next.length;
    }
    return folded;
}

namespace {

// A cluster's width, its characters added one by one: its base's, the first
// character that takes any cell; two for an emoji a variation selector 16
// asks to show as emoji.
struct ClusterMeasure {
    int width = 0;
    char32_t base = 0;

    void Add(char32_t ch) {
        if (base == 0) {
            width = CellWidth(ch);
            if (width != 0) base = ch;
        } else if (ch == kEmojiSelector && IsEmoji(base)) {
            width = 2;
        }
    }
};

// The cluster that starts at byte `at`, and with `kWidth` its width as
// ClusterWidth gives it, measured on the way.
// Out of line: the quick cases before it need no registers saved.
template <bool kWidth>
[[gnu::noinline]] ClusterExtent WalkCluster(std::string_view text, std::size_t at) {
    const std::size_t start = at;
    Decoded first = DecodeAt(text, at);
    at += first.length;
    if (!first.good) return {at, kWidth ? ClusterWidth(text.substr(start, at - start)) : 0};
    ClusterMeasure measure;
    if constexpr (kWidth) measure.Add(first.ch);
    GraphemeClass prev = ClassOf(first.ch);
    bool pictographic = prev == GraphemeClass::kExtendedPictographic;
    bool emoji_run = false;
    bool odd_indicators = prev == GraphemeClass::kRegionalIndicator;
    while (at < text.size()) {
        // Printable ASCII is of no class that joins, and follows only a
        // prepended character in a cluster.
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7F && prev != GraphemeClass::kPrepend) break;
        // Nor does a character of class Other follow one in a cluster: the
        // letters of most scripts end their clusters without a decode.
        if (prev == GraphemeClass::kOther && Summary().StartsAllOther(text, at)) break;
        const Decoded next = DecodeAt(text, at);
        if (!next.good) break;
        const GraphemeClass c = ClassOf(next.ch);
        if (!Joins(prev, c, emoji_run, odd_indicators)) break;
        // An emoji sequence runs while Extend characters follow the
        // pictograph, and reaches the next one through one ZWJ.
        emoji_run = pictographic && c == GraphemeClass::kZWJ;
        pictographic = c == GraphemeClass::kExtendedPictographic ||
                       (pictographic && c == GraphemeClass::kExtend);
        odd_indicators = c == GraphemeClass::kRegionalIndicator && !odd_indicators;
        prev = c;
        at += next.length;
        if constexpr (kWidth) measure.Add(next.ch);
    }
    return {at, measure.width, kWidth && at == start + first.length ? first.ch : 0};
}

}  // namespace

std::size_t NextGraphemeBoundary(std::string_view text, std::size_t at) {
    if (const ClusterExtent lone = Summary().Lone(text, at); lone.end != 0) return lone.end;
    return WalkCluster<false>(text, at).end;
}

ClusterExtent NextCluster(std::string_view text, std::size_t at) {
    // Most letters of most scripts stand alone, told without a decode.
    if (const ClusterExtent lone = Summary().Lone(text, at); lone.end != 0) return lone;
    return WalkCluster<true>(text, at);
}

int ClusterWidth(std::string_view cluster) {
    ClusterMeasure measure;
    for (std::size_t at = 0; at < cluster.size();) {
        const Decoded next = DecodeAt(cluster, at);
        at += next.length;
        measure.Add(next.ch);
    }
    return measure.width;
}

int TextColumns(std::string_view text) {
    int columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = NextGraphemeBoundary(text, at);
        columns += std::max(ClusterWidth(text.substr(at, end - at)), 0);
        at = end;
    }
    return columns;
}

std::size_t CutToColumns(std::string_view text, int columns) {
    int used = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = NextGraphemeBoundary(text, at);
        const int width = std::max(ClusterWidth(text.substr(at, end - at)), 0);
        if (used + width > columns) break;
        used += width;
        at = end;
    }
    return at;
}

char32_t LetterBase(char32_t ch) {
    const auto* entry = FindEntry(tables::kLetterBases, tables::kLetterBaseCount, ch);
    return entry ? entry->base : 0;
}

char32_t ComposeCharacters(char32_t first, char32_t second) {
    const tables::Composition* end = tables::kCompositions + tables::kCompositionCount;
    const tables::Composition* it = std::lower_bound(
        tables::kCompositions, end, std::pair(first, second),
        [](const tables::Composition& c, const std::pair<char32_t, char32_t>& key) {
            return std::pair(c.first, c.second) < key;
        });
    return it != end && it->first == first && it->second == second ? it->composed : 0;
}

}  // namespace tome::text
