/*
 * Reads a manuscript image where it lies: the form is taken from the opening mark, then the
 * constructor fills the field places, counts and stream size that the accessors in image.h read
 * through. In the standard form the places are fixed offsets and the counts one or two bytes. In
 * the large and Unicode forms the counts are longs from the header, and the section starts, line
 * offsets and stream follow the section titles without gaps. Behind the stream it looks for an
 * optional link table and then a flow table, each known by its mark, which binary searches over
 * their line-ordered entries then answer.
 */
#include "viewer/image.h"

#include <algorithm>
#include <cstring>

#include "text/unicode.h"

namespace tome::viewer {

ImageForm FormOf(const std::uint8_t* image, std::size_t size) {
    // A buffer shorter than a mark cannot hold either mark, and the compares below would read past
    // its end.
    if (size < large::kMarkSize) return ImageForm::kStandard;
    if (std::memcmp(image, large::kMark, large::kMarkSize) == 0) return ImageForm::kLarge;
    // The Unicode mark is compared over large::kMarkSize bytes; image.h asserts both marks have
    // that length.
    if (std::memcmp(image, unicode::kMark, large::kMarkSize) == 0) return ImageForm::kUnicode;
    return ImageForm::kStandard;
}

namespace {

// The size the header of a large or Unicode image gives: the fixed part and
// its tables and stream.
std::uint64_t SizeFromHeader(const std::uint8_t* image, const large::Layout& at) {
    return large::ImageSize(at, large::Long(image, at.sectionCount),
                            large::Long(image, at.sectionStartCount),
                            large::Long(image, at.lineCount), large::Long(image, at.streamSize));
}

std::size_t SizeOf(const std::uint8_t* image) {
    // The size passed is the mark size, so at least the first 16 bytes must be readable; only the
    // mark is looked at here.
    const ImageForm form = FormOf(image, large::kMarkSize);
    if (form == ImageForm::kStandard) return kImageSize;
    return static_cast<std::size_t>(SizeFromHeader(image, LayoutOf(form)));
}

}  // namespace

ManuscriptImage::ManuscriptImage(std::uint8_t* image) : ManuscriptImage(image, SizeOf(image)) {}

ManuscriptImage::ManuscriptImage(std::uint8_t* image, std::size_t size)
    : image_(image), size_(size), form_(FormOf(image, size)) {
    if (form_ == ImageForm::kStandard) {
        // The program links place is 0 and never read, since programLinks() answers "not recorded"
        // for the standard form; offsets and starts are 2 bytes wide and the stream starts at
        // kHeaderSize.
        at_ = {{kDocTitleLength, kTitlePageLineLength, kSectionTitleLength, kInfoLineLength},
               offset::kLeftMargin,
               offset::kColourScheme,
               offset::kDocTitle,
               offset::kTitlePageCount,
               offset::kTitlePageLines,
               offset::kMenuStyle,
               offset::kPhraseCoding,
               offset::kInfoCount,
               offset::kInfoLines,
               offset::kOutputPermission,
               0,
               offset::kSectionTitles,
               offset::kSectionStarts,
               offset::kLineOffsets,
               kHeaderSize,
               2};
        sectionCount_ = image_[offset::kSectionCount];
        sectionStartCount_ = image_[offset::kSectionStartCount];
        lineCount_ = Number(offset::kLineCount, 2);
        streamSize_ = kStreamSize;
        // Returning here leaves linkTable_, flowTable_ and both table counts at 0, so a standard
        // image has no links, no flowing text and every section at level 1.
        return;
    }
    const large::Layout& layout = LayoutOf(form_);
    sectionCount_ = static_cast<LineNumber>(large::Long(image_, layout.sectionCount));
    sectionStartCount_ = static_cast<LineNumber>(large::Long(image_, layout.sectionStartCount));
    lineCount_ = static_cast<LineNumber>(large::Long(image_, layout.lineCount));
    streamSize_ = static_cast<std::size_t>(large::Long(image_, layout.streamSize));
    // The tables follow on: for example, with the large form's 784 and section title room 40, 3
    // sections and 2 section starts put the starts at 784 + 41·3 = 907 and the offsets at 907 +
    // 4·2 = 915.
    const std::size_t starts =
        layout.tables + (layout.room.sectionTitle + 1) * static_cast<std::size_t>(sectionCount_);
    const std::size_t offsets =
        starts + large::kLongSize * static_cast<std::size_t>(sectionStartCount_);
    const std::size_t stream = offsets + large::kLongSize * static_cast<std::size_t>(lineCount_);
    at_ = {layout.room,
           layout.leftMargin,
           layout.colourScheme,
           layout.docTitle,
           layout.titlePageCount,
           layout.titlePageLines,
           layout.menuStyle,
           layout.phraseCoding,
           layout.infoCount,
           layout.infoLines,
           layout.outputPermission,
           layout.programLinks,
           layout.tables,
           starts,
           offsets,
           stream,
           large::kLongSize};
    // Without a link table FindLinkTable returns its argument, so the flow table is then sought
    // right behind the stream.
    FindFlowTable(FindLinkTable(stream + streamSize_));
}

// The link table stands behind the text stream of a large image whose bytes
// go on there with its mark; the flow table stands behind it, or in its place
// where there is none. Returns where the link table ends.
std::size_t ManuscriptImage::FindLinkTable(std::size_t at) {
    // The fixed part, up to the level bytes, must be inside the image before its counts are read.
    if (size_ < at + large::kLevels ||
        std::memcmp(image_ + at, large::kLinkTableMark, large::kLinkTableMarkSize) != 0)
        return at;
    linkTable_ = at;
    const auto levels = static_cast<std::size_t>(large::Long(image_, at + large::kLevelCount));
    linkCount_ = static_cast<LineNumber>(large::Long(image_, at + large::kLinkCount));
    // A level count of 0 leaves levels_ at 0, which makes sectionLevel give 1 for every section.
    levels_ = levels == 0 ? 0 : at + large::kLevels;
    links_ = at + large::kLevels + levels;
    addresses_ = links_ + large::kLinkEntrySize * static_cast<std::size_t>(linkCount_);
    return addresses_ + static_cast<std::size_t>(large::Long(image_, at + large::kAddressBytes));
}

LineLink ManuscriptImage::link(LineNumber k) const {
    // k counts from 1; each entry is 12 bytes.
    const std::size_t at = links_ + large::kLinkEntrySize * static_cast<std::size_t>(k - 1);
    LineLink link;
    link.line = static_cast<LineNumber>(large::Long(image_, at));
    link.place = static_cast<int>(Number(at + 4, 2));
    link.length = static_cast<int>(Number(at + 6, 2));
    const auto target = static_cast<std::uint32_t>(large::Long(image_, at + 8));
    // A target at or above kAddressTarget is an offset into the addresses, where a 2-byte length
    // stands in front of the bytes; the view points into the image.
    if (target < large::kAddressTarget) {
        link.section = target;
    } else {
        const std::size_t address = addresses_ + (target - large::kAddressTarget);
        link.address = std::string_view(reinterpret_cast<const char*>(image_ + address + 2),
                                        Number(address, 2));
    }
    return link;
}

LineNumber ManuscriptImage::FirstLinkFrom(LineNumber line) const {
    LineNumber low = 1, high = linkCount_ + 1;
    while (low < high) {
        const LineNumber middle = low + (high - low) / 2;
        const std::size_t at =
            links_ + large::kLinkEntrySize * static_cast<std::size_t>(middle - 1);
        if (static_cast<LineNumber>(large::Long(image_, at)) < line)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void ManuscriptImage::FindFlowTable(std::size_t at) {
    // at is tested against size_ first so that size_ - at cannot wrap.
    if (at > size_ || size_ - at < large::kFlows ||
        std::memcmp(image_ + at, large::kFlowTableMark, large::kFlowTableMarkSize) != 0)
        return;
    const std::uint64_t count = large::Long(image_, at + large::kFlowCount);
    // A count whose entries would run past the image leaves flowCount_ at 0, as if there were no
    // flow table.
    if (large::FlowTableSize(count) > size_ - at) return;
    flowTable_ = at;
    flowCount_ = static_cast<LineNumber>(count);
}

LineNumber ManuscriptImage::FlowEndingAfter(LineNumber n) const {
    LineNumber low = 1, high = flowCount_ + 1;
    while (low < high) {
        const LineNumber middle = low + (high - low) / 2;
        const FlowParagraph paragraph = flow(middle);
        if (paragraph.first + paragraph.lines <= n)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

std::string ManuscriptImage::Slot(std::size_t at, std::size_t room) const {
    // Capping at the room keeps a bad length byte from reading beyond the slot.
    const std::size_t length = std::min<std::size_t>(image_[at], room);
    return std::string(reinterpret_cast<const char*>(image_ + at + 1), length);
}

void ManuscriptImage::SetSlot(std::size_t at, std::size_t room, std::string_view text) {
    std::size_t length = std::min(text.size(), room);
    // UTF-8 is cut between clusters.
    if (IsUnicode() && length < text.size()) {
        std::size_t whole = 0;
        for (std::size_t next = 0; next <= length; next = text::NextGraphemeBoundary(text, next))
            whole = next;
        length = whole;
    }
    image_[at] = static_cast<std::uint8_t>(length);
    std::copy_n(text.begin(), length, image_ + at + 1);
}

void ManuscriptImage::SetPageRelease(const PageRelease& release) {
    const std::uint8_t* offsets = image_ + at_.lineOffsets;
    // One walker covers the line offset table and the other the text stream, the two regions
    // WalkedTo reports progress in.
    offsets_walk_ =
        PassedPages(release, offsets, offsets + at_.entry * static_cast<std::size_t>(lineCount_));
    text_walk_ = PassedPages(release, stream(), stream() + streamSize_);
}

}  // namespace tome::viewer
