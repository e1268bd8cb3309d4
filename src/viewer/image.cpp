#include "viewer/image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "viewer/line_decode.h"

namespace tome::viewer {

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

std::string Format(const char* format, long a, long b = 0, long c = 0, long d = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// A length-prefixed string slot whose length byte exceeds its maximum.
std::string CheckSlot(const std::uint8_t* header, std::size_t at, int max_length,
                      const std::string& name) {
    if (header[at] <= max_length) return {};
    return name + Format(" is %ld characters long, above %ld", header[at], max_length);
}

// A numbered run of string slots ("title-page line", "section title", ...)
// and its count.
std::string CheckSlots(const std::uint8_t* header, int count, int max_count,
                       std::size_t (*slot)(int), int max_length, const std::string& name) {
    if (count > max_count)
        return "the " + name + Format(" count %ld is above %ld", count, max_count);
    for (int i = 1; i <= count; ++i) {
        std::string fault = CheckSlot(header, slot(i), max_length, name + " " + std::to_string(i));
        if (!fault.empty()) return fault;
    }
    return {};
}

std::string CheckStrings(const ManuscriptImage& image) {
    const std::uint8_t* header = image.bytes();
    std::string fault = CheckSlot(header, offset::kDocTitle, kDocTitleLength, "the document title");
    if (fault.empty())
        fault = CheckSlots(header, image.titlePageCount(), kMaxTitlePageLines,
                           offset::TitlePageLine, kTitlePageLineLength, "title-page line");
    if (fault.empty())
        fault = CheckSlots(header, image.sectionCount(), kMaxSectionTitles, offset::SectionTitle,
                           kSectionTitleLength, "section title");
    if (fault.empty())
        fault = CheckSlots(header, image.infoCount(), kMaxInfoLines, offset::InfoLine,
                           kInfoLineLength, "info line");
    return fault;
}

// The reader takes section titles by one count and section ranges by the
// other, so the two must agree for every title to have its range.
std::string CheckSections(const ManuscriptImage& image) {
    const int count = image.sectionStartCount();
    if (count > kMaxSectionStarts)
        return Format("the section start count %ld is above %ld", count, kMaxSectionStarts);
    if (image.sectionCount() != count)
        return Format("the section title count %ld differs from the section start count %ld",
                      image.sectionCount(), count);
    for (int i = 1; i <= count; ++i) {
        const int start = image.sectionStarts(i);
        if (start < 1 || start > image.lineCount())
            return Format("section %ld starts at line %ld, outside 1..%ld", i, start,
                          image.lineCount());
        if (i > 1 && start <= image.sectionStarts(i - 1))
            return Format("section %ld starts at line %ld, not after section %ld", i, start, i - 1);
    }
    return {};
}

// Each line must start right behind the previous one and end with a 13
// inside the stream; that keeps every decode of it inside the stream.
std::string CheckLinePlace(const ManuscriptImage& image, int n, std::size_t expected,
                           std::size_t& end) {
    const std::uint8_t* stream = image.stream();
    const std::size_t at = image.lineOffsets(n);
    if (at >= kStreamSize)
        return Format("line %ld starts at offset %ld, outside the text stream", n, at);
    if (at != expected && n == 1)
        return Format("line 1 starts at offset %ld, not at the start of the text stream", at);
    if (at != expected)
        return Format("line %ld starts at offset %ld, not right after line %ld (offset %ld)", n, at,
                      n - 1, expected);
    const void* found = std::memchr(stream + at, kLineEnd, kStreamSize - at);
    if (!found) return Format("line %ld has no end byte within the text stream", n);
    end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - stream);
    return {};
}

// The columns each byte takes inside a text line, with and without phrase
// codes, taken from the line walk itself on a one-byte line behind a letter.
// Summing them over the line gives the walk's width in one pass over the
// bytes, which keeps the check at start-up cheap.
struct ByteColumns {
    std::array<std::uint8_t, 256> coded{}, plain{};
};

ByteColumns MakeByteColumns() {
    ByteColumns columns;
    for (int b = 0; b < 256; ++b) {
        if (b == kLineEnd) continue;
        const std::uint8_t line[] = {'x', static_cast<std::uint8_t>(b), kLineEnd};
        columns.coded[b] = static_cast<std::uint8_t>(LineWidth(line, true, 0) - 1);
        columns.plain[b] = static_cast<std::uint8_t>(LineWidth(line, false, 0) - 1);
    }
    return columns;
}

// A text line's width by the table; a block line's by its runs, which must
// not be cut by the line's end.
std::string CheckLineContent(const ManuscriptImage& image, const ByteColumns& columns, int n,
                             std::size_t end) {
    LineWalk walk(image, n);
    // A raw marker belongs to text lines: the line kind is read behind it.
    if (walk.IsRaw() && walk.IsBlock())
        return Format("line %ld is marked raw but continues as a block line", n);
    int width = 0;
    if (walk.IsBlock()) {
        while (!walk.AtEnd()) {
            const LineItem item = walk.Next();
            if (item.run.cut) return Format("line %ld ends inside a block run", n);
            width += ItemColumns(item);
        }
    } else {
        const std::array<std::uint8_t, 256>& table =
            image.phraseCoding() != 0 && !walk.IsRaw() ? columns.coded : columns.plain;
        const std::uint8_t* stream = image.stream();
        width = image.leftMargin();
        for (std::size_t at = image.lineOffsets(n) + (walk.IsRaw() ? 1 : 0); at < end; ++at)
            width += table[stream[at]];
    }
    if (width > kMaxLineWidth)
        return Format("line %ld is %ld columns wide, above %ld", n, width, kMaxLineWidth);
    return {};
}

std::string CheckLines(const ManuscriptImage& image) {
    const int count = image.lineCount();
    if (count < 1 || count > kMaxLines)
        return Format("the line count %ld is outside 1..%ld", count, kMaxLines);
    const ByteColumns columns = MakeByteColumns();
    std::size_t end = 0;
    for (int n = 1; n <= count; ++n) {
        std::string fault = CheckLinePlace(image, n, n == 1 ? 0 : end + 1, end);
        if (fault.empty()) fault = CheckLineContent(image, columns, n, end);
        if (!fault.empty()) return fault;
    }
    return {};
}

}  // namespace

std::string CheckImage(const std::uint8_t* bytes) {
    // The image is only read here; the accessors merely take a writable pointer.
    const ManuscriptImage image(const_cast<std::uint8_t*>(bytes));
    if (image.leftMargin() > kMaxLeftMargin)
        return Format("the left margin %ld is above %ld", image.leftMargin(), kMaxLeftMargin);
    std::string fault = CheckStrings(image);
    if (fault.empty()) fault = CheckLines(image);
    if (fault.empty()) fault = CheckSections(image);
    return fault;
}

}  // namespace tome::viewer
