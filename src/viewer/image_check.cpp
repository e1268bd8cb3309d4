// The image check: every invariant the reader relies on to stay inside the
// image, and the quick pass over the lines that start-up takes.
#include "viewer/image_check.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

#include "text/unicode.h"
#include "text/utf8.h"
#include "viewer/line_decode.h"
#include "viewer/phrase_table.h"

namespace tome::viewer {

namespace {

std::string Format(const char* format, long long a, long long b = 0, long long c = 0,
                   long long d = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

std::string WidthFault(LineNumber n, long long width) {
    return Format("line %lld is %lld columns wide, above %lld", n, width, kMaxLineWidth);
}

// Where UTF-8 text goes wrong: the offset of its first malformed character
// or of its first control character, or -1 where it holds neither.
long long Utf8Fault(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const text::Utf8Char c = text::DecodeUtf8Char(text.substr(at));
        if (c.status != text::Utf8Char::kGood || text::CellWidth(c.ch) < 0)
            return static_cast<long long>(at);
        at += c.length;
    }
    return -1;
}

// A length-prefixed string slot: its length byte within the slot's room, and
// in the Unicode form its text sound UTF-8 of at most `columns` columns.
std::string CheckSlot(const ManuscriptImage& image, std::size_t at, std::size_t room, int columns,
                      const std::string& name) {
    const std::uint8_t length = image.bytes()[at];
    if (!image.IsUnicode())
        return length <= room
                   ? std::string()
                   : name + Format(" is %lld characters long, above %lld", length, columns);
    if (length > room)
        return name +
               Format(" is %lld bytes long, above %lld", length, static_cast<long long>(room));
    const std::string_view text(reinterpret_cast<const char*>(image.bytes() + at + 1), length);
    const long long bad = Utf8Fault(text);
    if (bad >= 0) return name + Format(" holds bad UTF-8 or a control character at byte %lld", bad);
    const int width = text::TextColumns(text);
    if (width > columns) return name + Format(" is %lld columns wide, above %lld", width, columns);
    return {};
}

// A numbered run of string slots ("title-page line", "section title", ...)
// and its count.
template <typename SlotOf>
std::string CheckSlots(const ManuscriptImage& image, LineNumber count, LineNumber max_count,
                       SlotOf slot, std::size_t room, int columns, const std::string& name) {
    if (count > max_count)
        return "the " + name + Format(" count %lld is above %lld", count, max_count);
    for (LineNumber i = 1; i <= count; ++i) {
        std::string fault =
            CheckSlot(image, slot(i), room, columns, name + " " + std::to_string(i));
        if (!fault.empty()) return fault;
    }
    return {};
}

std::string CheckStrings(const ManuscriptImage& image) {
    const SlotRoom& room = image.Room();
    const LineNumber max_titles =
        image.form() == ImageForm::kStandard ? kMaxSectionTitles : large::kMaxSections;
    std::string fault = CheckSlot(image, image.DocTitleSlot(), room.docTitle, kDocTitleLength,
                                  "the document title");
    if (fault.empty())
        fault = CheckSlots(
            image, image.titlePageCount(), kMaxTitlePageLines,
            [&](LineNumber i) { return image.TitlePageSlot(static_cast<int>(i)); },
            room.titlePageLine, kTitlePageLineLength, "title-page line");
    if (fault.empty())
        fault = CheckSlots(
            image, image.sectionCount(), max_titles,
            [&](LineNumber i) { return image.SectionTitleSlot(i); }, room.sectionTitle,
            kSectionTitleLength, "section title");
    if (fault.empty())
        fault = CheckSlots(
            image, image.infoCount(), kMaxInfoLines,
            [&](LineNumber i) { return image.InfoSlot(static_cast<int>(i)); }, room.infoLine,
            kInfoLineLength, "info line");
    return fault;
}

// The reader takes section titles by one count and section ranges by the
// other, so the two must agree for every title to have its range.
std::string CheckSections(const ManuscriptImage& image) {
    const LineNumber count = image.sectionStartCount();
    const LineNumber max_count =
        image.form() == ImageForm::kStandard ? kMaxSectionStarts : large::kMaxSections;
    if (count > max_count)
        return Format("the section start count %lld is above %lld", count, max_count);
    if (image.sectionCount() != count)
        return Format("the section title count %lld differs from the section start count %lld",
                      image.sectionCount(), count);
    LineNumber previous = 0;
    for (LineNumber i = 1; i <= count; ++i) {
        const LineNumber start = image.sectionStarts(i);
        if (start < 1 || start > image.lineCount())
            return Format("section %lld starts at line %lld, outside 1..%lld", i, start,
                          image.lineCount());
        if (i > 1 && start <= previous)
            return Format("section %lld starts at line %lld, not after section %lld", i, start,
                          i - 1);
        previous = start;
    }
    return {};
}

// The link table's levels and links: each link inside a line, in order,
// leading to a section there is or to a whole web address.
std::string CheckLinkTable(const ManuscriptImage& image) {
    const std::size_t at = image.LinkTableAt();
    if (at == 0) return {};
    const std::uint8_t* bytes = image.bytes();
    const auto levels = large::Long(bytes, at + large::kLevelCount);
    if (levels != 0 && levels != static_cast<std::uint64_t>(image.sectionCount()))
        return Format("the link table has %lld section levels for %lld sections",
                      static_cast<long long>(levels), image.sectionCount());
    for (LineNumber i = 1; levels != 0 && i <= image.sectionCount(); ++i)
        if (image.sectionLevel(i) < 1 || image.sectionLevel(i) > large::kMaxSectionLevel)
            return Format("section %lld has the level %lld, outside 1..%lld", i,
                          image.sectionLevel(i), large::kMaxSectionLevel);
    const auto address_bytes = large::Long(bytes, at + large::kAddressBytes);
    const std::size_t addresses =
        at + large::kLevels + levels +
        large::kLinkEntrySize * static_cast<std::size_t>(image.linkCount());
    LineLink previous;
    for (LineNumber k = 1; k <= image.linkCount(); ++k) {
        const std::size_t entry =
            at + large::kLevels + levels + large::kLinkEntrySize * static_cast<std::size_t>(k - 1);
        const auto target = large::Long(bytes, entry + 8);
        if (target >= large::kAddressTarget) {
            const std::size_t address = target - large::kAddressTarget;
            if (address + 2 > address_bytes ||
                address + 2 + (bytes[addresses + address] | bytes[addresses + address + 1] << 8) >
                    address_bytes)
                return Format("link %lld leads to a web address outside the link table", k);
        }
        const LineLink link = image.link(k);
        if (link.line < 1 || link.line > image.lineCount())
            return Format("link %lld stands on line %lld, outside 1..%lld", k, link.line,
                          image.lineCount());
        if (link.place < 1 || link.length < 1 || link.place + link.length - 1 > kMaxLineWidth)
            return Format("link %lld of line %lld runs outside the line's %lld characters", k,
                          link.line, kMaxLineWidth);
        if (target < large::kAddressTarget &&
            (link.section < 1 || link.section > image.sectionCount()))
            return Format("link %lld of line %lld leads to section %lld, which does not exist", k,
                          link.line, link.section);
        if (k > 1 && (link.line < previous.line || (link.line == previous.line &&
                                                    link.place < previous.place + previous.length)))
            return Format("link %lld of line %lld is not behind link %lld", k, link.line, k - 1);
        previous = link;
    }
    return {};
}

// A pass over a table at start-up asks for the bytes this far ahead of it:
// the processor's own reading ahead stops at the end of a page, and the
// table's pages are new to it.
constexpr std::size_t kReadAhead = 8192;

// Line n's start, against the stream and the end of the line before it
// (`expected`); each line must start right behind the previous one.
std::string LinePlaceFault(LineNumber n, std::size_t at, std::size_t expected, std::size_t size) {
    if (at >= size)
        return Format("line %lld starts at offset %lld, outside the text stream", n,
                      static_cast<long long>(at));
    if (n == 1)
        return Format("line 1 starts at offset %lld, not at the start of the text stream",
                      static_cast<long long>(at));
    return Format("line %lld starts at offset %lld, not right after line %lld (offset %lld)", n,
                  static_cast<long long>(at), n - 1, static_cast<long long>(expected));
}

// The check reads every byte of the text at start-up, sixteen at a time: a
// chunk of a line and, lane by lane, the columns each byte takes in it. The
// compiler's vector extensions give the same code on every host we build
// for, with or without vector units.
using Chunk = std::uint8_t __attribute__((vector_size(16)));
using SignedChunk = std::int8_t __attribute__((vector_size(16)));
using ChunkHalves = std::uint64_t __attribute__((vector_size(16)));
constexpr std::size_t kChunkSize = sizeof(Chunk);
// Each lane's place in its chunk.
constexpr SignedChunk kLanes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The halves of a chunk are read as numbers, lane 0 in the low byte.
static_assert(std::endian::native == std::endian::little);

// Where the phrase codes of at least 3, 4, 5 and 6 letters end. The table
// runs from its longest entries to its shortest, so a code's phrase is 2
// letters long plus one for each of these bounds the code lies below.
constexpr std::array<int, 4> kPhraseBounds = [] {
    std::array<int, 4> bounds;
    bounds.fill(kFirstPhraseCode);
    for (int k = 0; k < kPhraseCount; ++k)
        for (std::size_t length = 3; length <= Phrase(k).size(); ++length)
            bounds[length - 3] = kFirstPhraseCode + k + 1;
    return bounds;
}();
// The most columns a byte other than a tab takes: the longest phrase's.
constexpr std::size_t kMostPhraseColumns = Phrase(0).size();
static_assert(
    [] {
        for (int k = 0; k < kPhraseCount; ++k)
            if (Phrase(k).size() < 2 || Phrase(k).size() > 6 ||
                (k > 0 && Phrase(k).size() > Phrase(k - 1).size()))
                return false;
        return kFirstPhraseCode + kPhraseCount - 1 == kLastPhraseCode && kLastPhraseCode == 254;
    }(),
    "the column count of a phrase code needs the phrases longest first, 2 to 6 letters, "
    "on codes 127..254");
// The phrase bounds count a phrase code's columns as the line walk does.
static_assert([] {
    for (int code = kFirstPhraseCode; code <= kLastPhraseCode; ++code) {
        int letters = 2;
        for (int bound : kPhraseBounds) letters += code < bound;
        if (letters != ByteColumns(static_cast<std::uint8_t>(code), true)) return false;
    }
    return true;
}());

// The highlight codes are 3 to 6 and 16, 17; a chunk finds them by range.
static_assert([] {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const bool found = (b >= 3 && b <= 6) || b == 16 || b == 17;
        if (found != (IsHighlightOn(byte) || IsHighlightOff(byte))) return false;
    }
    return true;
}());

// The columns of each byte of a text line's chunk as the line walk counts
// them: eight for a tab; none for a highlight code or the tilde; a phrase
// code's phrase length where `phrases` is all ones (phrase coding, not a raw
// line); one for any other byte. All comparisons are on signed lanes, which
// every vector unit has.
Chunk ChunkColumns(Chunk bytes, SignedChunk phrases) {
    const auto b = std::bit_cast<SignedChunk>(bytes);
    const SignedChunk none = ((b > 2) & (b < 7)) | ((b & ~1) == 16) | (b == kPageBreak);
    const SignedChunk tab = (b == kTab) & (kTabWidth - 1);
    // Codes 127..254 moved to -128..-1, below every other byte.
    const auto code = std::bit_cast<SignedChunk>(Chunk(bytes + 1));
    constexpr auto kBelow = [](int bound) { return static_cast<std::int8_t>(bound + 1 - 256); };
    const SignedChunk letters =
        (code < 0) + (code < kBelow(kPhraseBounds[0])) + (code < kBelow(kPhraseBounds[1])) +
        (code < kBelow(kPhraseBounds[2])) + (code < kBelow(kPhraseBounds[3]));
    return std::bit_cast<Chunk>(1 + none + tab - (letters & phrases));
}

// The sum of the lanes of two halves, each of whose bytes sums under 256.
std::uint64_t SumOfLanes(std::uint64_t low, std::uint64_t high) {
    return ((low + high) * 0x0101010101010101u) >> 56;
}

// The stream's last bytes, fewer than a chunk, padded with line ends: out of
// the way of the loops that read whole chunks.
[[gnu::noinline]] Chunk ReadShortChunk(const std::uint8_t* p, std::size_t left) {
    std::array<std::uint8_t, kChunkSize> tail;
    tail.fill(kLineEnd);
    std::memcpy(tail.data(), p, left);
    return std::bit_cast<Chunk>(tail);
}

// Sixteen bytes of the stream from `p`, where `left` are left in it: the
// stream's last chunk is padded with line ends.
Chunk ReadChunk(const std::uint8_t* p, std::size_t left) {
    if (left < kChunkSize) return ReadShortChunk(p, left);
    Chunk bytes;
    std::memcpy(&bytes, p, kChunkSize);
    return bytes;
}

// The bytes of the stream from `p` on, where `last` is its last byte.
std::size_t ChunkLeft(const std::uint8_t* p, const std::uint8_t* last) {
    return static_cast<std::size_t>(last - p) + 1;
}

// The columns of the text line's bytes from `p` up to its end byte at `end`;
// `last` is the stream's last byte.
std::uint64_t LineColumns(const std::uint8_t* p, const std::uint8_t* end, const std::uint8_t* last,
                          SignedChunk phrases) {
    std::uint64_t columns = 0;
    for (; end - p >= static_cast<std::ptrdiff_t>(kChunkSize); p += kChunkSize) {
        const auto in = std::bit_cast<ChunkHalves>(ChunkColumns(ReadChunk(p, kChunkSize), phrases));
        columns += SumOfLanes(in[0], in[1]);
    }
    // The last bytes, the end byte among them, which the lanes from it on
    // leave out.
    const auto left = static_cast<std::int8_t>(end - p);
    const auto in =
        std::bit_cast<ChunkHalves>(ChunkColumns(ReadChunk(p, ChunkLeft(p, last)), phrases));
    const auto keep = std::bit_cast<ChunkHalves>(kLanes < left);
    return columns + SumOfLanes(in[0] & keep[0], in[1] & keep[1]);
}

// What is wrong with a block run's cluster, in a Unicode image: it must be
// one grapheme cluster of sound UTF-8 without a control character, one or
// two columns wide.
const char* ClusterFault(std::string_view cluster) {
    if (cluster.empty()) return "an empty cluster";
    if (Utf8Fault(cluster) >= 0) return "bad UTF-8 or a control character";
    if (text::NextGraphemeBoundary(cluster, 0) != cluster.size()) return "more than one cluster";
    if (text::ClusterWidth(cluster) <= 0) return "a cluster without width";
    return nullptr;
}

// A block line's width by its runs, which must not be cut by the line's end;
// in a Unicode image every cluster run sound.
std::string CheckBlockLine(LineWalk& walk, const std::uint8_t* line, LineNumber n) {
    int width = 0;
    while (!walk.AtEnd()) {
        const LineItem item = walk.Next();
        if (item.run.cut) return Format("line %lld ends inside a block run", n);
        if (walk.IsUnicode() && item.run.ch == unicode::kClusterRun) {
            if (const char* fault = ClusterFault(item.run.cluster))
                return Format("line %lld holds a block run of ", n) + fault +
                       Format(
                           " at byte %lld",
                           reinterpret_cast<const std::uint8_t*>(item.run.cluster.data()) - line);
        }
        width += ItemColumns(item);
        if (width > kMaxLineWidth) break;
    }
    return width > kMaxLineWidth ? WidthFault(n, width) : std::string();
}

// A text line of a Unicode image, by the walk: every run sound UTF-8 of
// characters outside ASCII and no control character, no byte above ASCII
// outside a run but a phrase code, and at most 255 columns wide.
std::string CheckUnicodeLine(LineWalk& walk, const std::uint8_t* line, LineNumber n,
                             std::size_t margin) {
    auto width = static_cast<std::int64_t>(margin);
    while (!walk.AtEnd()) {
        const LineItem item = walk.Next();
        if (item.kind == ItemKind::kUnicode) {
            const auto at = reinterpret_cast<const std::uint8_t*>(item.phrase.data()) - line;
            if (item.phrase.empty())
                return Format("line %lld holds an empty run of UTF-8 at byte %lld", n, at - 1);
            const long long bad = Utf8Fault(item.phrase);
            if (bad >= 0)
                return Format("line %lld holds bad UTF-8 or a control character at byte %lld", n,
                              at + bad);
        } else if (item.kind == ItemKind::kChar && item.byte >= 0x80) {
            return Format("line %lld holds the byte %lld outside a run of UTF-8", n, item.byte);
        }
        width += ItemColumns(item);
    }
    return width > kMaxLineWidth ? WidthFault(n, width) : std::string();
}

// The faults of a line the walk cannot pass at a glance: a block line, a raw
// line, a text line long enough to come near the width limit, or any text
// line of a Unicode image (`unicode`). `end` is its end byte, `last` the
// stream's last byte.
[[gnu::noinline]] std::string LineFault(LineNumber n, const std::uint8_t* line,
                                        const std::uint8_t* end, const std::uint8_t* last,
                                        bool phrase_coding, std::size_t margin,
                                        bool unicode = false) {
    // A raw marker belongs to text lines: the line kind is read behind it.
    const bool raw = LineWalk::IsRawLine(line, phrase_coding);
    if (LineWalk::IsBlockMark(line[raw])) {
        if (raw) return Format("line %lld is marked raw but continues as a block line", n);
        LineWalk walk(line, phrase_coding, unicode);
        return CheckBlockLine(walk, line, n);
    }
    if (unicode) {
        LineWalk walk(line, phrase_coding, true);
        return CheckUnicodeLine(walk, line, n, margin);
    }
    // A raw line is read without phrase codes; the walk does not count its
    // marker.
    const SignedChunk phrases = SignedChunk{} - static_cast<std::int8_t>(phrase_coding && !raw);
    const std::uint64_t width = margin + LineColumns(line + raw, end, last, phrases);
    return width > kMaxLineWidth ? WidthFault(n, static_cast<long long>(width)) : std::string();
}

// Whether any lane of a comparison holds.
bool Any(SignedChunk compared) {
    const auto halves = std::bit_cast<ChunkHalves>(compared);
    return (halves[0] | halves[1]) != 0;
}

// One bit for each lane of a chunk compared with something: lane k's in bit k.
std::uint32_t LaneMask(ChunkHalves compared) {
    // The lowest bit of each lane's byte, gathered into the top byte.
    constexpr std::uint64_t kLaneBits = 0x0101010101010101u, kGather = 0x0102040810204080u;
    const auto low = static_cast<std::uint32_t>(((compared[0] & kLaneBits) * kGather) >> 56);
    const auto high = static_cast<std::uint32_t>(((compared[1] & kLaneBits) * kGather) >> 56);
    return low | high << 8;
}

// Line n's offset from a table entry of kWidth bytes.
template <std::size_t kWidth>
std::size_t OffsetAt(const std::uint8_t* entry) {
    const std::size_t low = entry[0] | std::size_t{entry[1]} << 8;
    if constexpr (kWidth == 2) return low;
    return low | std::size_t{entry[2]} << 16 | std::size_t{entry[3]} << 24;
}

// The lines follow each other without a gap from the stream's start, so one
// walk over the stream, sixteen bytes at a time, finds every line end in
// turn; the offset table must agree with it. A line with an unusual first
// byte, or with more bytes than could ever be too wide, is looked at more
// closely, and so is every line of a Unicode image, whose runs of UTF-8 the
// chunks cannot measure. The walk names the first fault of an image whose
// lines the quick pass (LinesPass) does not pass.
template <std::size_t kWidth>
[[gnu::noinline]] std::string WalkLines(const ManuscriptImage& image) {
    const std::uint8_t* const stream = image.stream();
    const std::size_t size = image.streamSize();
    const std::uint8_t* const last = stream + size - 1;
    const LineNumber count = image.lineCount();
    const bool phrase_coding = image.phraseCoding() != 0;
    const bool unicode = image.IsUnicode();
    const std::size_t margin = image.leftMargin();
    // The bytes a text line may have without a closer look, without a tab
    // among them and with.
    const std::size_t narrow = (kMaxLineWidth - margin) / kMostPhraseColumns;
    const std::size_t narrow_with_tabs = (kMaxLineWidth - margin) / kTabWidth;
    const std::uint8_t* const table = image.LineOffsetTable();
    const std::uint8_t* entry = table;
    const std::uint8_t* const last_entry = entry + kWidth * static_cast<std::size_t>(count - 1);
    const auto line_number = [&] { return static_cast<LineNumber>((entry - table) / kWidth) + 1; };
    std::size_t start = 0;  // where the next line must start: right behind the last
    // The tabs of the chunks the next line has touched so far, and maybe of
    // bytes of the line before it: enough to pass a line without one.
    SignedChunk tabs{};
    for (std::size_t chunk = 0; chunk < size; chunk += kChunkSize) {
        const Chunk bytes = ReadChunk(stream + chunk, size - chunk);
        const SignedChunk tabs_here = bytes == kTab;
        tabs |= tabs_here;
        const auto ends = std::bit_cast<ChunkHalves>(bytes == kLineEnd);
        if ((ends[0] | ends[1]) == 0) continue;
        for (std::uint32_t lanes = LaneMask(ends); lanes != 0; lanes &= lanes - 1) {
            const std::size_t end = chunk + std::countr_zero(lanes);
            if (end >= size) break;  // the padding behind the stream
            const std::size_t at = OffsetAt<kWidth>(entry);
            if (at != start) return LinePlaceFault(line_number(), at, start, size);
            const std::uint8_t* const line = stream + start;
            const std::uint8_t first = line[0];
            const std::size_t bytes_in_line = end - start;
            if (unicode || LineWalk::IsBlockMark(first) || first == kRawMarker ||
                (bytes_in_line > narrow_with_tabs && (bytes_in_line > narrow || Any(tabs)))) {
                std::string fault = LineFault(line_number(), line, stream + end, last,
                                              phrase_coding, margin, unicode);
                if (!fault.empty()) return fault;
            }
            start = end + 1;
            tabs = tabs_here;
            if (entry == last_entry) {
                // The large form's stream holds the lines and nothing else.
                if (image.form() != ImageForm::kStandard && start != size)
                    return Format("the text stream holds %lld bytes behind its last line",
                                  static_cast<long long>(size - start));
                return {};
            }
            entry += kWidth;
        }
    }
    const std::size_t at = OffsetAt<kWidth>(entry);
    if (at >= size || at != start) return LinePlaceFault(line_number(), at, start, size);
    return Format("line %lld has no end byte within the text stream", line_number());
}

// The sum of the lanes of a chunk of counts, each up to 255.
std::size_t SumOfCounts(Chunk counts) {
    constexpr std::uint64_t kEven = 0x00FF00FF00FF00FFu, kWords = 0x0001000100010001u;
    const auto in = std::bit_cast<ChunkHalves>(counts);
    // Eight 16-bit sums of two lanes each, four from each half, then their
    // sum in the top word.
    const ChunkHalves pairs = (in & kEven) + (in >> 8 & kEven);
    return static_cast<std::size_t>(((pairs[0] + pairs[1]) * kWords) >> 48);
}

// The lanes kept of a chunk that holds `left` bytes of interest, 0..16: the
// sixteen bytes from 16 - left on.
constexpr std::array<std::uint8_t, 2 * kChunkSize> kKeptLanes = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

Chunk FirstLanes(std::size_t left) {
    return ReadChunk(kKeptLanes.data() + kChunkSize - left, kChunkSize);
}

// The bytes among the stream's first `bytes` that `match` picks (a lane of
// all ones for each).
template <typename Match>
std::size_t CountBytes(const std::uint8_t* stream, std::size_t bytes, std::size_t size,
                       Match match) {
    // Four chunks a step; a lane counts at most 63 steps before the lanes
    // are added up, so that it never overflows.
    constexpr std::size_t kStep = 4 * kChunkSize, kMostSteps = 63;
    std::size_t count = 0, at = 0;
    const std::size_t steps_end = bytes - bytes % kStep;
    while (at < steps_end) {
        const std::size_t stop = std::min(steps_end, at + kMostSteps * kStep);
        Chunk counts{};
        for (; at < stop; at += kStep)
            counts -= (match(ReadChunk(stream + at, kChunkSize)) +
                       match(ReadChunk(stream + at + kChunkSize, kChunkSize))) +
                      (match(ReadChunk(stream + at + 2 * kChunkSize, kChunkSize)) +
                       match(ReadChunk(stream + at + 3 * kChunkSize, kChunkSize)));
        count += SumOfCounts(counts);
    }
    // The last bytes, at most four chunks, the lanes behind them left out.
    for (; at < bytes; at += kChunkSize) {
        const Chunk keep = FirstLanes(std::min(bytes - at, kChunkSize));
        count += SumOfCounts(Chunk{} - (match(ReadChunk(stream + at, size - at)) & keep));
    }
    return count;
}

// A line end, and a tab: the two bytes that differ from 13 at most in the
// bit of 4.
Chunk IsLineEnd(Chunk bytes) {
    return bytes == kLineEnd;
}
Chunk IsLineEndOrTab(Chunk bytes) {
    static_assert((kTab | 4) == kLineEnd && (kLineEnd | 4) == kLineEnd);
    return (bytes | 4) == kLineEnd;
}

// The first bytes that need a closer look at their line: the block marks and
// the raw marker.
constexpr std::array<bool, 256> kMarkedLine = [] {
    std::array<bool, 256> marked{};
    marked[kBlockPlain] = marked[kBlockWithAttrs] = marked[kRawMarker] = true;
    return marked;
}();

// What the quick pass needs to look closer at a line.
struct LineContext {
    const std::uint8_t* stream;
    const std::uint8_t* last;  // the stream's last byte
    std::size_t last_start;    // the last line's start
    bool phrase_coding;
    std::size_t margin;
};

// Whether a text line's bytes from `p` up to its end byte at `end` take at
// most `room` columns (at most 255) by a bound of each byte: eight for a tab,
// six for a byte that may be a phrase code, one for any other. `last` is the
// stream's last byte.
[[gnu::always_inline]] inline bool FitsByBound(const std::uint8_t* p, const std::uint8_t* end,
                                               const std::uint8_t* last, std::size_t room) {
    const auto bytes = static_cast<std::size_t>(end - p);
    if (bytes == 0 || bytes > room) return bytes == 0;
    // The columns above one of each byte; a lane gathers at most 16 chunks'
    // worth of them, each at most 7, as no more bytes fit in the room.
    const auto more = [](Chunk chunk) {
        // Codes 127..254 moved to -128..-1, as in ChunkColumns.
        const auto code = std::bit_cast<SignedChunk>(Chunk(chunk + 1));
        return std::bit_cast<Chunk>(((code < 0) & (kMostPhraseColumns - 1)) +
                                    ((chunk == kTab) & (kTabWidth - 1)));
    };
    Chunk extra{};
    // The whole chunks in front of the one that holds the end byte.
    const std::uint8_t* const tail = p + ((bytes - 1) & ~(kChunkSize - 1));
    // A line that ends within a chunk of the stream's end is left to the
    // walk's measure.
    if (ChunkLeft(tail, last) < kChunkSize) return false;
    for (; p != tail; p += kChunkSize) extra += more(ReadChunk(p, kChunkSize));
    extra += more(ReadChunk(p, kChunkSize)) & FirstLanes(static_cast<std::size_t>(end - p));
    return bytes + SumOfCounts(extra) <= room;
}

// The walk's measure of a line, out of the quick pass's way.
[[gnu::noinline]] bool LineFaultless(const LineContext& lines, std::size_t start, std::size_t end) {
    return LineFault(0, lines.stream + start, lines.stream + end, lines.last, lines.phrase_coding,
                     lines.margin)
        .empty();
}

// Whether the line from `start` up to its end byte at `end` passes, for a
// line the quick pass cannot pass at a glance.
bool LineHolds(const LineContext& lines, std::size_t start, std::size_t end) {
    const std::uint8_t* const line = lines.stream + start;
    return (!kMarkedLine[line[0]] &&
            FitsByBound(line, lines.stream + end, lines.last, kMaxLineWidth - lines.margin)) ||
           LineFaultless(lines, start, end);
}

// The same for a line that is not the last, whose follower starts at `next`:
// behind it, not behind the last line's start, and right behind a line end.
[[gnu::noinline]] bool LineBeforeHolds(const LineContext& lines, std::size_t start,
                                       std::size_t next) {
    return next > start && next <= lines.last_start && lines.stream[next - 1] == kLineEnd &&
           LineHolds(lines, start, next - 1);
}

// A quick pass that passes the lines of a sound image, with fewer steps per
// line than the walk that names a fault: false wherever it cannot, and the
// walk then looks. Its reasoning: the offset table rises from 0, and the byte
// in front of each line's start is a line end; the stream holds as many line
// ends in front of the last line as there are lines before it, so those are
// all of them, and each line ends right in front of the next. It does not
// read runs of UTF-8: a Unicode image is left to the walk.
template <std::size_t kWidth>
[[gnu::noinline]] bool LinesPass(const ManuscriptImage& image) {
    if (image.IsUnicode()) return false;
    const std::uint8_t* const stream = image.stream();
    const std::size_t size = image.streamSize();
    const auto count = static_cast<std::size_t>(image.lineCount());
    const std::uint8_t* entry = image.LineOffsetTable();
    const std::uint8_t* const last_entry = entry + kWidth * (count - 1);
    const LineContext lines{stream, stream + size - 1, OffsetAt<kWidth>(last_entry),
                            image.phraseCoding() != 0, image.leftMargin()};
    if (OffsetAt<kWidth>(entry) != 0 || lines.last_start >= size) return false;
    const auto* const last_end = static_cast<const std::uint8_t*>(
        std::memchr(stream + lines.last_start, kLineEnd, size - lines.last_start));
    if (last_end == nullptr) return false;
    // The large form's stream holds the lines and nothing else.
    if (image.form() != ImageForm::kStandard && last_end != lines.last) return false;
    // The line ends in front of the last line, counted with the tabs first:
    // where the lines before the last are as many, the line ends found in
    // front of their followers below are all there are, and no tab is left.
    // A text with tabs is counted again without them.
    bool tabs = false;
    if (CountBytes(stream, lines.last_start, size, IsLineEndOrTab) != count - 1) {
        tabs = true;
        if (CountBytes(stream, lines.last_start, size, IsLineEnd) != count - 1) return false;
    }
    // The bytes a text line may have without a closer look.
    const std::size_t room = kMaxLineWidth - lines.margin;
    const std::size_t narrow = room / (tabs ? kTabWidth : kMostPhraseColumns);
    const auto glance = [&](std::size_t start, std::size_t next) {
        // Out of order, the bytes between wrap round to more than narrow.
        return next - start - 1 <= narrow && stream[next - 1] == kLineEnd &&
               !kMarkedLine[stream[start]];
    };
    std::size_t start = 0;
    // Eight lines at a time while they start far enough in front of the last
    // one that none passed at a glance, each at most narrow + 1 bytes on, can
    // take its follower behind it; a line that needs a closer look ends the
    // eight.
    constexpr std::size_t kRun = 8;
    if (lines.last_start > kRun * (narrow + 1)) {
        for (const std::size_t far = lines.last_start - kRun * (narrow + 1); start <= far;) {
            for (std::size_t k = 0; k < kRun; ++k) {
                entry += kWidth;
                const std::size_t next = OffsetAt<kWidth>(entry);
                if (!glance(start, next)) {
                    // Most such lines are text lines a little long: bounded
                    // here, without a call; the rest get the closer look.
                    if (!(next > start && next <= lines.last_start &&
                          stream[next - 1] == kLineEnd && !kMarkedLine[stream[start]] &&
                          FitsByBound(stream + start, stream + next - 1, lines.last, room)) &&
                        !LineBeforeHolds(lines, start, next))
                        return false;
                    start = next;
                    break;
                }
                start = next;
            }
        }
    }
    while (entry != last_entry) {
        entry += kWidth;
        const std::size_t next = OffsetAt<kWidth>(entry);
        if ((next > lines.last_start || !glance(start, next)) &&
            !LineBeforeHolds(lines, start, next))
            return false;
        start = next;
    }
    return LineHolds(lines, start, static_cast<std::size_t>(last_end - stream));
}

// Every line ends with a 13 inside the stream, which keeps every decode of it
// inside the stream, and is at most 255 columns wide: a text line by the
// columns of its bytes, a block line by its runs.
std::string CheckLines(const ManuscriptImage& image) {
    const LineNumber count = image.lineCount();
    const LineNumber max_count =
        image.form() == ImageForm::kStandard ? kMaxLines : large::kMaxLines;
    if (count < 1 || count > max_count)
        return Format("the line count %lld is outside 1..%lld", count, max_count);
    if (image.OffsetWidth() == 2) return LinesPass<2>(image) ? std::string() : WalkLines<2>(image);
    return LinesPass<4>(image) ? std::string() : WalkLines<4>(image);
}

// The walk over the line offsets goes through the table a window of the
// pages the system maps at once at a time (see PassedPages::kAround), each
// window aligned on its size, and gives a window back in one call as it
// leaves it, before it reads on, the last one once it has read it: it holds
// one window at a time, and the 10 MB manual's table goes back in 15 calls
// where stretches of 16 KB took 59.
constexpr std::uintptr_t kWindow = PassedPages::kAround;
static_assert(std::has_single_bit(kWindow));

// Four longs of a table at once.
using Offsets = std::uint32_t __attribute__((vector_size(16)));
constexpr std::size_t kOffsetsAtOnce = sizeof(Offsets) / large::kLongSize;

// The lanes compare by the sign bit of a difference, which tells the order
// of two longs below this bound; a table with a greater one is left to a
// pass that compares them whole.
constexpr std::uint32_t kSignBit = 0x80000000;

// The four longs at `at`.
Offsets ReadOffsets(const std::uint8_t* at) {
    Offsets longs;
    std::memcpy(&longs, at, sizeof longs);
    return longs;
}

// Lanes of x (0 to 3) and of y (4 to 7), picked.
template <int kA, int kB, int kC, int kD>
Offsets Pick(Offsets x, Offsets y) {
#if defined(__clang__)
    return __builtin_shufflevector(x, y, kA, kB, kC, kD);
#else
    return __builtin_shuffle(x, y, Offsets{kA, kB, kC, kD});
#endif
}

// Whether each of the offsets of `count` lines from the one at `entry` on
// lies below the one behind it, sixteen at a time: a lane keeps the sign bit
// of each offset's difference from the next, with the next one's own below
// the bound; where an offset is not, they are compared one by one.
bool OffsetsRise(const std::uint8_t* entry, std::size_t count) {
    const auto falls = [entry](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            if (OffsetAt<large::kLongSize>(entry + large::kLongSize * (k + 1)) <=
                OffsetAt<large::kLongSize>(entry + large::kLongSize * k))
                return true;
        return false;
    };
    // A lane's sign bit stays set in `rises` while each offset lies below
    // the next, and clear in `high` while the next ones stay below the bound.
    Offsets rises = ~Offsets{}, high{};
    const auto rise = [entry, &high](std::size_t at) {
        const Offsets here = ReadOffsets(entry + large::kLongSize * at),
                      next = ReadOffsets(entry + large::kLongSize * (at + 1));
        high |= next;
        return here - next;
    };
    constexpr std::size_t kAtOnce = 4 * kOffsetsAtOnce;
    std::size_t k = 0;
    for (; k + kAtOnce <= count; k += kAtOnce) {
        __builtin_prefetch(entry + large::kLongSize * k + kReadAhead);
        rises &= (rise(k) & rise(k + kOffsetsAtOnce)) &
                 (rise(k + 2 * kOffsetsAtOnce) & rise(k + 3 * kOffsetsAtOnce));
    }
    for (; k + kOffsetsAtOnce <= count; k += kOffsetsAtOnce) rises &= rise(k);
    if (falls(k, count)) return false;
    if ((rises[0] & rises[1] & rises[2] & rises[3] & kSignBit) != 0 &&
        ((high[0] | high[1] | high[2] | high[3] | OffsetAt<large::kLongSize>(entry)) & kSignBit) ==
            0)
        return true;
    return !falls(0, count);
}

// Where an entry of the flow table keeps its hanging indent.
constexpr std::size_t kHangAt = 8;

// The fault of flowing paragraph k, named: its lines, where they are not
// `placed` behind the paragraph before it, else its hanging indent.
std::string FlowFault(const ManuscriptImage& image, LineNumber k, bool placed) {
    const FlowParagraph paragraph = image.flow(k);
    if (placed) return Format("flowing paragraph %lld hangs by %lld columns", k, paragraph.hang);
    return Format(
        "flowing paragraph %lld (lines %lld, %lld of them) is not behind the one before it "
        "inside lines 1..%lld",
        k, paragraph.first, paragraph.lines, image.lineCount());
}

// Whether the `count` paragraphs of the flow table at `table` are placed as
// CheckFlowTable wants them inside lines 1..end - 1, with fewer steps per
// entry than its walk: false where it cannot tell, and the walk looks. The
// entries but the last one to four are cut in four stretches, a lane each,
// walked side by side without a branch; a row reads an entry of each
// stretch, its 16 bytes from its start, turns the four round into the lanes
// of their first lines and of their line counts, and keeps each lane's
// faults in its sign bit and its greatest byte (the hang's). The seams of
// the stretches and the entries behind the last row (whose 16 bytes could
// run past the table) are taken one by one.
bool FlowsPass(const std::uint8_t* table, std::uint64_t count, std::uint64_t end) {
    if (count == 0) return true;
    const std::uint64_t rows = (count - 1) / kOffsetsAtOnce;
    const std::size_t stretch = large::kFlowEntrySize * static_cast<std::size_t>(rows);
    // Each lane's end of the paragraph before: the first stretch's starts at
    // line 1; the others' are the seams'.
    Offsets ends = {1, 0, 0, 0};
    Offsets faults{}, most{};
    const std::uint8_t* at = table;
    const auto row = [&] {
        const Offsets e0 = ReadOffsets(at), e1 = ReadOffsets(at + stretch),
                      e2 = ReadOffsets(at + 2 * stretch), e3 = ReadOffsets(at + 3 * stretch);
        const Offsets low = Pick<0, 4, 1, 5>(e0, e1), high = Pick<0, 4, 1, 5>(e2, e3);
        const Offsets first = Pick<0, 1, 4, 5>(low, high), lines = Pick<2, 3, 6, 7>(low, high);
        const Offsets next = first + lines;
        // Below the bound, first and lines cannot wrap round in their sum.
        faults |= (first | next) | ((first - ends) | (lines - 1));
        ends = next;
        const auto larger = [](Offsets a, Offsets b) {
            const auto x = std::bit_cast<Chunk>(a), y = std::bit_cast<Chunk>(b);
            return std::bit_cast<Offsets>(x > y ? x : y);
        };
        most = larger(most, larger(larger(e0, e1), larger(e2, e3)));
        at += large::kFlowEntrySize;
    };
    // Four rows for each read ahead of the four stretches.
    constexpr std::uint64_t kRowsAtOnce = 4;
    std::uint64_t k = 0;
    for (; k + kRowsAtOnce <= rows; k += kRowsAtOnce) {
        for (std::size_t s = 0; s < kOffsetsAtOnce; ++s)
            __builtin_prefetch(at + s * stretch + kReadAhead);
#pragma GCC unroll 4
        for (std::uint64_t i = 0; i < kRowsAtOnce; ++i) row();
    }
    for (; k < rows; ++k) row();
    if (((faults[0] | faults[1] | faults[2] | faults[3]) & kSignBit) != 0 ||
        std::bit_cast<Chunk>(most)[kHangAt] >= kMaxLineWidth)
        return false;
    std::uint64_t after = 1;
    if (rows > 0) {
        for (std::size_t s = 1; s < kOffsetsAtOnce; ++s)
            if (large::Long(table + s * stretch, 0) < ends[s - 1]) return false;
        after = ends[kOffsetsAtOnce - 1];
    }
    for (k = kOffsetsAtOnce * rows; k < count; ++k) {
        const std::uint8_t* const entry = table + large::kFlowEntrySize * k;
        const std::uint64_t first = large::Long(entry, 0), lines = large::Long(entry, 4);
        if (first < after || lines == 0 || entry[kHangAt] >= kMaxLineWidth) return false;
        after = first + lines;
    }
    return after <= end;
}

// The paragraphs of flowing text: each of lines there are, in line order,
// none overlapping another, its hanging indent within a line. The walk names
// the first fault, once the quick pass has found one.
std::string CheckFlowTable(const ManuscriptImage& image) {
    if (image.FlowTableAt() == 0) return {};
    const std::uint8_t* const table = image.bytes() + image.FlowTableAt() + large::kFlows;
    const auto count = static_cast<std::uint64_t>(image.flowCount());
    const auto end = static_cast<std::uint64_t>(image.lineCount()) + 1;
    if (FlowsPass(table, count, end)) return {};
    std::uint64_t after = 1;
    const std::uint8_t* entry = table;
    for (std::uint64_t k = 0; k < count; ++k, entry += large::kFlowEntrySize) {
        const std::uint64_t first = large::Long(entry, 0), lines = large::Long(entry, 4);
        const bool placed = first >= after && lines != 0 && first + lines <= end;
        if (!placed || entry[kHangAt] >= kMaxLineWidth)
            return FlowFault(image, static_cast<LineNumber>(k + 1), placed);
        after = first + lines;
    }
    return {};
}

// The first of lines first + 1..last that does not start after the line in
// front of it, named; empty where they all do.
std::string FirstFall(const ManuscriptImage& image, LineNumber first, LineNumber last) {
    for (LineNumber n = first + 1; n <= last; ++n) {
        const std::size_t previous = image.lineOffsets(n - 1), at = image.lineOffsets(n);
        if (at <= previous)
            return Format("line %lld starts at offset %lld, not after line %lld (offset %lld)", n,
                          static_cast<long long>(at), n - 1, static_cast<long long>(previous));
    }
    return {};
}

// The large form's line offsets rise from 0 and stay inside the stream: one
// pass over the table, which the start-up can afford where it cannot read
// the text, a window at a time, whose offsets are compared at once and
// walked one by one only to name a fault; the first offset of the next
// window is compared with the last of this one once this one is given back.
// With ManuscriptImage::Line, which gives a line only the bytes up to the
// next one's start, no line is read more than once in a walk over them all,
// however the offsets were damaged.
std::string CheckLineOrder(const ManuscriptImage& image, const PageRelease& release) {
    const std::uint8_t* const table = image.LineOffsetTable();
    const auto count = static_cast<std::size_t>(image.lineCount());
    const std::size_t first = OffsetAt<large::kLongSize>(table);
    if (first != 0)
        return Format("line 1 starts at offset %lld, not at the start of the text stream",
                      static_cast<long long>(first));
    const auto entry = [table](std::size_t k) { return table + large::kLongSize * k; };
    const auto line = [](std::size_t k) { return static_cast<LineNumber>(k + 1); };
    std::size_t end = 0;
    for (std::size_t k = 0;;) {
        // The entries from k on that end inside the window where entry k
        // ends; one that starts in the window before keeps that window's
        // last page to be given back with this one.
        const auto start = reinterpret_cast<std::uintptr_t>(entry(k));
        const std::uintptr_t window_end =
            ((start + large::kLongSize - 1) & ~(kWindow - 1)) + kWindow;
        const std::size_t next = std::min(count, k + (window_end - start) / large::kLongSize);
        if (!OffsetsRise(entry(k), next - k - 1)) return FirstFall(image, line(k), line(next - 1));
        const std::size_t last = OffsetAt<large::kLongSize>(entry(next - 1));
        if (release) {
            const std::uint8_t* const from =
                entry(k) - std::min<std::size_t>(start & (kWindow - 1),
                                                 static_cast<std::size_t>(entry(k) - table));
            release(from, static_cast<std::size_t>(entry(next) - from));
        }
        if (next == count) {
            end = last;
            break;
        }
        if (OffsetAt<large::kLongSize>(entry(next)) <= last)
            return FirstFall(image, line(next - 1), line(next));
        k = next;
    }
    if (end >= image.streamSize())
        return Format("line %lld starts at offset %lld, outside the text stream", image.lineCount(),
                      static_cast<long long>(end));
    return {};
}

// The name of a form beside the standard one, in messages.
const char* FormName(ImageForm form) {
    return form == ImageForm::kUnicode ? "Unicode" : "large";
}

// The fixed part of a large or Unicode image and the sizes it gives, against
// the bytes there are. Counts wider than the form allows are refused before
// any table is placed by them.
std::string CheckLargeLayout(const std::uint8_t* bytes, std::size_t size) {
    const ImageForm form = FormOf(bytes, size);
    const large::Layout& at = LayoutOf(form);
    const std::string image = std::string("the ") + FormName(form) + " image";
    if (size < at.tables)
        return image + Format(" is %lld bytes, shorter than its fixed part of %lld",
                              static_cast<long long>(size), static_cast<long long>(at.tables));
    if (bytes[at.programLinks] > large::kSomeLinks)
        return "the program-link byte of " + image + " is not 0, 1 or 2";
    std::uint64_t need = large::ImageSize(
        at, large::Long(bytes, at.sectionCount), large::Long(bytes, at.sectionStartCount),
        large::Long(bytes, at.lineCount), large::Long(bytes, at.streamSize));
    if (need < size && size - need >= large::kLevels &&
        std::memcmp(bytes + need, large::kLinkTableMark, large::kLinkTableMarkSize) == 0)
        need += large::LinkTableSize(large::Long(bytes, need + large::kLevelCount),
                                     large::Long(bytes, need + large::kLinkCount),
                                     large::Long(bytes, need + large::kAddressBytes));
    if (need < size && size - need >= large::kFlows &&
        std::memcmp(bytes + need, large::kFlowTableMark, large::kFlowTableMarkSize) == 0)
        need += large::FlowTableSize(large::Long(bytes, need + large::kFlowCount));
    if (need != size)
        return image + Format("'s counts make %lld bytes, but it has %lld",
                              static_cast<long long>(need), static_cast<long long>(size));
    if (large::Long(bytes, at.streamSize) == 0) return "the text stream of " + image + " is empty";
    return {};
}

std::string CheckCommon(const ManuscriptImage& image) {
    if (image.leftMargin() > kMaxLeftMargin)
        return Format("the left margin %lld is above %lld", image.leftMargin(), kMaxLeftMargin);
    return CheckStrings(image);
}

}  // namespace

std::string CheckImage(const std::uint8_t* bytes, std::size_t size) {
    if (FormOf(bytes, size) == ImageForm::kStandard && size != kImageSize)
        return Format("the image is %lld bytes, not %lld", static_cast<long long>(size),
                      static_cast<long long>(kImageSize));
    if (FormOf(bytes, size) != ImageForm::kStandard) {
        std::string fault = CheckLargeLayout(bytes, size);
        if (!fault.empty()) return fault;
    }
    // The image is only read here; the accessors merely take a writable pointer.
    const ManuscriptImage image(const_cast<std::uint8_t*>(bytes), size);
    std::string fault = CheckCommon(image);
    if (fault.empty()) fault = CheckLines(image);
    if (fault.empty()) fault = CheckSections(image);
    if (fault.empty()) fault = CheckLinkTable(image);
    if (fault.empty()) fault = CheckFlowTable(image);
    return fault;
}

std::string CheckImageFrame(const std::uint8_t* bytes, std::size_t size,
                            const PageRelease& release) {
    if (FormOf(bytes, size) == ImageForm::kStandard) return CheckImage(bytes, size);
    std::string fault = CheckLargeLayout(bytes, size);
    if (!fault.empty()) return fault;
    const ManuscriptImage image(const_cast<std::uint8_t*>(bytes), size);
    fault = CheckCommon(image);
    if (fault.empty() && (image.lineCount() < 1 || image.lineCount() > large::kMaxLines))
        fault =
            Format("the line count %lld is outside 1..%lld", image.lineCount(), large::kMaxLines);
    if (fault.empty() && image.stream()[image.streamSize() - 1] != kLineEnd)
        fault = std::string("the text stream of the ") + FormName(image.form()) +
                " image does not end with a line end";
    if (fault.empty()) fault = CheckLineOrder(image, release);
    if (fault.empty()) fault = CheckSections(image);
    if (fault.empty()) fault = CheckLinkTable(image);
    if (fault.empty()) fault = CheckFlowTable(image);
    return fault;
}

}  // namespace tome::viewer
