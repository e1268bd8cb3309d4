#include "viewer/image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "viewer/line_decode.h"
#include "viewer/phrase_table.h"

namespace tome::viewer {

ImageForm FormOf(const std::uint8_t* image, std::size_t size) {
    return size >= large::kMarkSize && std::memcmp(image, large::kMark, large::kMarkSize) == 0
               ? ImageForm::kLarge
               : ImageForm::kSeed;
}

namespace {

std::uint64_t Long(const std::uint8_t* image, std::size_t at) {
    return static_cast<std::uint64_t>(image[at]) | static_cast<std::uint64_t>(image[at + 1]) << 8 |
           static_cast<std::uint64_t>(image[at + 2]) << 16 |
           static_cast<std::uint64_t>(image[at + 3]) << 24;
}

// The size a large image's header gives: the fixed part and its tables and
// stream; 0 when the bytes are too few to hold the fixed part.
std::uint64_t LargeSizeOf(const std::uint8_t* image) {
    return large::ImageSize(Long(image, large::kSectionCount),
                            Long(image, large::kSectionStartCount), Long(image, large::kLineCount),
                            Long(image, large::kStreamSize));
}

}  // namespace

ManuscriptImage::ManuscriptImage(std::uint8_t* image)
    : ManuscriptImage(image, FormOf(image, large::kMarkSize) == ImageForm::kLarge
                                 ? static_cast<std::size_t>(LargeSizeOf(image))
                                 : kImageSize) {}

ManuscriptImage::ManuscriptImage(std::uint8_t* image, std::size_t size)
    : image_(image), size_(size), form_(FormOf(image, size)) {
    if (form_ == ImageForm::kSeed) {
        at_ = {offset::kLeftMargin,
               offset::kColourScheme,
               offset::kDocTitle,
               offset::kTitlePageCount,
               offset::kTitlePageLines,
               offset::kMenuStyle,
               offset::kPhraseCoding,
               offset::kInfoCount,
               offset::kInfoLines,
               offset::kOutputPermission,
               offset::kSectionTitles,
               offset::kSectionStarts,
               offset::kLineOffsets,
               kHeaderSize,
               2};
        sectionCount_ = image_[offset::kSectionCount];
        sectionStartCount_ = image_[offset::kSectionStartCount];
        lineCount_ = Number(offset::kLineCount, 2);
        streamSize_ = kStreamSize;
        return;
    }
    sectionCount_ = static_cast<LineNumber>(Long(image_, large::kSectionCount));
    sectionStartCount_ = static_cast<LineNumber>(Long(image_, large::kSectionStartCount));
    lineCount_ = static_cast<LineNumber>(Long(image_, large::kLineCount));
    streamSize_ = static_cast<std::size_t>(Long(image_, large::kStreamSize));
    const std::size_t starts =
        large::kTables + (kSectionTitleLength + 1) * static_cast<std::size_t>(sectionCount_);
    const std::size_t offsets =
        starts + large::kLongSize * static_cast<std::size_t>(sectionStartCount_);
    const std::size_t stream = offsets + large::kLongSize * static_cast<std::size_t>(lineCount_);
    at_ = {large::kLeftMargin,
           large::kColourScheme,
           large::kDocTitle,
           large::kTitlePageCount,
           large::kTitlePageLines,
           large::kMenuStyle,
           large::kPhraseCoding,
           large::kInfoCount,
           large::kInfoLines,
           large::kOutputPermission,
           large::kTables,
           starts,
           offsets,
           stream,
           large::kLongSize};
}

std::string ManuscriptImage::Slot(std::size_t at, int max_length) const {
    const int length = std::min<int>(image_[at], max_length);
    return std::string(reinterpret_cast<const char*>(image_ + at + 1), length);
}

void ManuscriptImage::SetSlot(std::size_t at, int max_length, std::string_view text) {
    const std::size_t length = std::min<std::size_t>(text.size(), max_length);
    image_[at] = static_cast<std::uint8_t>(length);
    std::copy_n(text.begin(), length, image_ + at + 1);
}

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

// A length-prefixed string slot whose length byte exceeds its maximum.
std::string CheckSlot(const std::uint8_t* header, std::size_t at, int max_length,
                      const std::string& name) {
    if (header[at] <= max_length) return {};
    return name + Format(" is %lld characters long, above %lld", header[at], max_length);
}

// A numbered run of string slots ("title-page line", "section title", ...)
// and its count.
template <typename SlotOf>
std::string CheckSlots(const std::uint8_t* header, LineNumber count, LineNumber max_count,
                       SlotOf slot, int max_length, const std::string& name) {
    if (count > max_count)
        return "the " + name + Format(" count %lld is above %lld", count, max_count);
    for (LineNumber i = 1; i <= count; ++i) {
        std::string fault = CheckSlot(header, slot(i), max_length, name + " " + std::to_string(i));
        if (!fault.empty()) return fault;
    }
    return {};
}

std::string CheckStrings(const ManuscriptImage& image) {
    const std::uint8_t* header = image.bytes();
    const LineNumber max_titles =
        image.form() == ImageForm::kSeed ? kMaxSectionTitles : large::kMaxSections;
    std::string fault =
        CheckSlot(header, image.DocTitleSlot(), kDocTitleLength, "the document title");
    if (fault.empty())
        fault = CheckSlots(
            header, image.titlePageCount(), kMaxTitlePageLines,
            [&](LineNumber i) { return image.TitlePageSlot(static_cast<int>(i)); },
            kTitlePageLineLength, "title-page line");
    if (fault.empty())
        fault = CheckSlots(
            header, image.sectionCount(), max_titles,
            [&](LineNumber i) { return image.SectionTitleSlot(i); }, kSectionTitleLength,
            "section title");
    if (fault.empty())
        fault = CheckSlots(
            header, image.infoCount(), kMaxInfoLines,
            [&](LineNumber i) { return image.InfoSlot(static_cast<int>(i)); }, kInfoLineLength,
            "info line");
    return fault;
}

// The reader takes section titles by one count and section ranges by the
// other, so the two must agree for every title to have its range.
std::string CheckSections(const ManuscriptImage& image) {
    const LineNumber count = image.sectionStartCount();
    const LineNumber max_count =
        image.form() == ImageForm::kSeed ? kMaxSectionStarts : large::kMaxSections;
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

// The columns each byte takes inside a text line, with and without phrase
// codes: those of the item the line walk makes of it. Summing them over the
// line gives the walk's width in one pass over the bytes, which keeps the
// check cheap. The line end takes none.
struct ByteColumns {
    std::array<std::uint8_t, 256> coded{}, plain{};
};

constexpr ByteColumns kByteColumns = [] {
    ByteColumns columns;
    for (int b = 0; b < 256; ++b) {
        if (b == kLineEnd) continue;
        LineItem item;
        item.kind = LineWalk::TextKind(static_cast<std::uint8_t>(b));
        columns.plain[b] = static_cast<std::uint8_t>(ItemColumns(item));
        if (b >= kFirstPhraseCode && b <= kLastPhraseCode) {
            item.kind = ItemKind::kPhrase;
            item.phrase = Phrase(b - kFirstPhraseCode);
        }
        columns.coded[b] = static_cast<std::uint8_t>(ItemColumns(item));
    }
    return columns;
}();

// The most columns one byte of a text line takes.
constexpr int kMaxByteColumns = [] {
    int most = 0;
    for (int b = 0; b < 256; ++b)
        most = std::max({most, int{kByteColumns.coded[b]}, int{kByteColumns.plain[b]}});
    return most;
}();

// A block line's width by its runs, which must not be cut by the line's end.
std::string CheckBlockLine(LineWalk& walk, LineNumber n) {
    int width = 0;
    while (!walk.AtEnd()) {
        const LineItem item = walk.Next();
        if (item.run.cut) return Format("line %lld ends inside a block run", n);
        width += ItemColumns(item);
        if (width > kMaxLineWidth) break;
    }
    return width > kMaxLineWidth ? WidthFault(n, width) : std::string();
}

// Every line ends with a 13 inside the stream, which keeps every decode of it
// inside the stream, and is at most 255 columns wide: a text line by the
// columns of its bytes, a block line by its runs.
std::string CheckLines(const ManuscriptImage& image) {
    const LineNumber count = image.lineCount();
    const LineNumber max_count = image.form() == ImageForm::kSeed ? kMaxLines : large::kMaxLines;
    if (count < 1 || count > max_count)
        return Format("the line count %lld is outside 1..%lld", count, max_count);
    const std::uint8_t* stream = image.stream();
    const std::size_t size = image.streamSize();
    const bool phrase_coding = image.phraseCoding() != 0;
    const int margin = image.leftMargin();
    // A text line of no more bytes than this is within the limit whatever
    // they are.
    const std::size_t always_narrow =
        static_cast<std::size_t>((kMaxLineWidth - margin) / kMaxByteColumns);
    std::size_t expected = 0, end = 0;
    for (LineNumber n = 1; n <= count; ++n) {
        const std::size_t at = image.lineOffsets(n);
        if (at >= size || at != expected) return LinePlaceFault(n, at, expected, size);
        const void* found = std::memchr(stream + at, kLineEnd, size - at);
        if (!found) return Format("line %lld has no end byte within the text stream", n);
        end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - stream);
        expected = end + 1;
        LineWalk walk(stream + at, phrase_coding);
        // A raw marker belongs to text lines: the line kind is read behind it.
        if (walk.IsRaw() && walk.IsBlock())
            return Format("line %lld is marked raw but continues as a block line", n);
        if (walk.IsBlock()) {
            std::string fault = CheckBlockLine(walk, n);
            if (!fault.empty()) return fault;
            continue;
        }
        if (end - at <= always_narrow) continue;
        const std::array<std::uint8_t, 256>& columns =
            phrase_coding && !walk.IsRaw() ? kByteColumns.coded : kByteColumns.plain;
        // Four sums side by side: the check runs over every byte at start-up.
        // Wide enough for a line of any length the large form can hold.
        long long sums[4] = {margin, 0, 0, 0};
        const std::uint8_t* p = stream + at + (walk.IsRaw() ? 1 : 0);
        const std::uint8_t* const line_end = stream + end;
        for (; line_end - p >= 4; p += 4)
            for (int i = 0; i < 4; ++i) sums[i] += columns[p[i]];
        for (; p != line_end; ++p) sums[0] += columns[*p];
        const long long width = sums[0] + sums[1] + sums[2] + sums[3];
        if (width > kMaxLineWidth) return WidthFault(n, width);
    }
    // The large form's stream holds the lines and nothing else.
    if (image.form() == ImageForm::kLarge && end + 1 != image.streamSize())
        return Format("the text stream holds %lld bytes behind its last line",
                      static_cast<long long>(image.streamSize() - end - 1));
    return {};
}

// The fixed part of a large image and the sizes it gives, against the bytes
// there are. Counts wider than the form allows are refused before any table
// is placed by them.
std::string CheckLargeLayout(const std::uint8_t* bytes, std::size_t size) {
    if (size < large::kTables)
        return Format("the large image is %lld bytes, shorter than its fixed part of %lld",
                      static_cast<long long>(size), static_cast<long long>(large::kTables));
    if (bytes[large::kReserved] != 0) return "the reserved byte of the large image is not zero";
    const std::uint64_t need =
        large::ImageSize(Long(bytes, large::kSectionCount), Long(bytes, large::kSectionStartCount),
                         Long(bytes, large::kLineCount), Long(bytes, large::kStreamSize));
    if (need != size)
        return Format("the large image's counts make %lld bytes, but it has %lld",
                      static_cast<long long>(need), static_cast<long long>(size));
    if (Long(bytes, large::kStreamSize) == 0) return "the text stream of the large image is empty";
    return {};
}

std::string CheckCommon(const ManuscriptImage& image) {
    if (image.leftMargin() > kMaxLeftMargin)
        return Format("the left margin %lld is above %lld", image.leftMargin(), kMaxLeftMargin);
    return CheckStrings(image);
}

}  // namespace

std::string CheckImage(const std::uint8_t* bytes, std::size_t size) {
    if (FormOf(bytes, size) == ImageForm::kSeed && size != kImageSize)
        return Format("the image is %lld bytes, not %lld", static_cast<long long>(size),
                      static_cast<long long>(kImageSize));
    if (FormOf(bytes, size) == ImageForm::kLarge) {
        std::string fault = CheckLargeLayout(bytes, size);
        if (!fault.empty()) return fault;
    }
    // The image is only read here; the accessors merely take a writable pointer.
    const ManuscriptImage image(const_cast<std::uint8_t*>(bytes), size);
    std::string fault = CheckCommon(image);
    if (fault.empty()) fault = CheckLines(image);
    if (fault.empty()) fault = CheckSections(image);
    return fault;
}

std::string CheckImageFrame(const std::uint8_t* bytes, std::size_t size) {
    if (FormOf(bytes, size) == ImageForm::kSeed) return CheckImage(bytes, size);
    std::string fault = CheckLargeLayout(bytes, size);
    if (!fault.empty()) return fault;
    const ManuscriptImage image(const_cast<std::uint8_t*>(bytes), size);
    fault = CheckCommon(image);
    if (fault.empty() && (image.lineCount() < 1 || image.lineCount() > large::kMaxLines))
        fault =
            Format("the line count %lld is outside 1..%lld", image.lineCount(), large::kMaxLines);
    if (fault.empty() && image.stream()[image.streamSize() - 1] != kLineEnd)
        fault = "the text stream of the large image does not end with a line end";
    if (fault.empty()) fault = CheckSections(image);
    return fault;
}

}  // namespace tome::viewer
