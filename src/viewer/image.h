// The manuscript image: the header block and the coded text stream, addressed
// in place. Every field is read through a named accessor that knows its
// offset; nothing else indexes raw header bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/passed_pages.h"

namespace tome::viewer {

// Sizes and limits of the image format.
constexpr std::size_t kHeaderSize = 36946;
constexpr std::size_t kStreamSize = 64512;
constexpr std::size_t kImageSize = kHeaderSize + kStreamSize;  // 101458
constexpr int kMaxLines = 16800;
constexpr int kMaxSectionTitles = 56;
constexpr int kMaxSectionStarts = 140;
constexpr int kMaxTitlePageLines = 3;
constexpr int kMaxInfoLines = 10;
constexpr int kDocTitleLength = 30;
constexpr int kSectionTitleLength = 40;
constexpr int kTitlePageLineLength = 40;
constexpr int kInfoLineLength = 58;
constexpr int kMaxColourScheme = 18;
constexpr int kMaxLeftMargin = 79;
constexpr int kMaxLineWidth = 255;
constexpr std::uint8_t kUnusedFill = 73;  // slots and string tails beyond their counts

// Header block offsets.
namespace offset {
constexpr std::size_t kFormat = 0;
constexpr std::size_t kLeftMargin = 1;
constexpr std::size_t kColourScheme = 2;
constexpr std::size_t kDocTitle = 3;
constexpr std::size_t kTitlePageCount = 34;
constexpr std::size_t kTitlePageLines = 35;  // line i at 41·i − 6
constexpr std::size_t kMenuStyle = 158;
constexpr std::size_t kSectionCount = 159;
constexpr std::size_t kSectionTitles = 160;  // title i at 119 + 41·i
constexpr std::size_t kLineCountCopy = 2456;
constexpr std::size_t kReserved = 2458;
constexpr std::size_t kLineCount = 2470;
constexpr std::size_t kLineOffsets = 2472;  // line n at 2470 + 2·n
constexpr std::size_t kSectionStartCount = 36072;
constexpr std::size_t kSectionStarts = 36073;  // start i at 36071 + 2·i
constexpr std::size_t kPhraseCoding = 36353;
constexpr std::size_t kInfoCount = 36354;
constexpr std::size_t kInfoLines = 36355;  // line i at 36296 + 59·i
constexpr std::size_t kOutputPermission = 36945;

// The numbered slots (1-based): a string slot holds its length byte and its
// characters, a word slot two bytes.
constexpr std::size_t TitlePageLine(int i) {
    return kTitlePageLines + (kTitlePageLineLength + 1) * (i - 1);
}
constexpr std::size_t SectionTitle(int i) {
    return kSectionTitles + (kSectionTitleLength + 1) * (i - 1);
}
constexpr std::size_t LineOffset(int n) {
    return kLineOffsets + 2 * (n - 1);
}
constexpr std::size_t SectionStart(int i) {
    return kSectionStarts + 2 * (i - 1);
}
constexpr std::size_t InfoLine(int i) {
    return kInfoLines + (kInfoLineLength + 1) * (i - 1);
}
}  // namespace offset

static_assert(offset::TitlePageLine(3) == 117 && offset::SectionTitle(1) == 160 &&
              offset::LineOffset(16800) == 36070 && offset::SectionStart(140) == 36351 &&
              offset::InfoLine(10) == 36886);

// Line kinds, by the first byte of a coded line.
constexpr std::uint8_t kBlockWithAttrs = 27;
constexpr std::uint8_t kBlockPlain = 0;
constexpr std::uint8_t kRawMarker = 1;
constexpr std::uint8_t kLineEnd = 13;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kPageBreak = 126;  // the tilde
constexpr std::uint8_t kFirstPhraseCode = 127, kLastPhraseCode = 254;

constexpr int kTabWidth = 8;  // a tab is always eight columns, not up to a stop

// The prefixes at the very start of a text line's text (behind a raw marker):
// a screen-only line, and a program link's marker, which runs through its
// first "]".
constexpr std::string_view kScreenOnlyPrefix = "-C-";
constexpr std::string_view kLinkMarkerStart = "[X";
constexpr char kLinkMarkerEnd = ']';

constexpr bool IsHighlightOn(std::uint8_t b) {
    return b == 3 || b == 6 || b == 16;
}
constexpr bool IsHighlightOff(std::uint8_t b) {
    return b == 4 || b == 5 || b == 17;
}

// outputPermission values.
constexpr std::uint8_t kPermitPrint = 1, kPermitFile = 2, kPermitBoth = 3;

// Line numbers and counts of lines and sections: wide enough for either form.
using LineNumber = std::int64_t;

// The three forms of the image. The standard form has the fixed layout above
// and is what a manuscript that fits it is always bound as; the large form
// carries the same fields with 32-bit counts, line numbers and offsets and
// tables as long as their counts, and is written only when a manuscript
// passes a limit of the standard form; the Unicode form is the large form
// with wider string slots that hold UTF-8, and text lines that hold runs of
// UTF-8, written when a manuscript holds characters code page 437 has no
// place for.
enum class ImageForm : std::uint8_t { kStandard, kLarge, kUnicode };

// The bytes the string slots of a form hold behind their length bytes.
struct SlotRoom {
    std::size_t docTitle, titlePageLine, sectionTitle, infoLine;
};

// Large form, offsets from the start of the image. Every number is
// little-endian; a long is 32 bits. Behind the fixed part follow, without
// gaps: the section titles (slots of a length byte and the section title's
// room), the section starts (longs), the line offsets (longs, from the start
// of the text stream) and the text stream (exactly as many bytes as its
// size, the last one the 13 that ends the last line). The Unicode form has
// the same layout, computed here from its wider slots.
namespace large {
// The mark: a format byte 2 and a text. Its second byte stands where the
// standard form keeps the left margin, which is never above 79, so no sound standard
// image starts with it.
inline constexpr char kMark[] = "\x02TOME large form";
constexpr std::size_t kMarkSize = sizeof kMark - 1;

// Where the fields of the fixed part stand, for slots of the given room.
struct Layout {
    SlotRoom room;
    std::size_t leftMargin, colourScheme, docTitle, titlePageCount, titlePageLines, menuStyle,
        phraseCoding, infoCount, infoLines, outputPermission, programLinks, sectionCount,
        sectionStartCount, lineCount, streamSize, tables;
};
constexpr Layout LayOut(SlotRoom room) {
    Layout at{};
    at.room = room;
    at.leftMargin = kMarkSize;
    at.colourScheme = at.leftMargin + 1;
    at.docTitle = at.colourScheme + 1;
    at.titlePageCount = at.docTitle + 1 + room.docTitle;
    at.titlePageLines = at.titlePageCount + 1;
    at.menuStyle = at.titlePageLines + std::size_t{kMaxTitlePageLines} * (1 + room.titlePageLine);
    at.phraseCoding = at.menuStyle + 1;
    at.infoCount = at.phraseCoding + 1;
    at.infoLines = at.infoCount + 1;
    at.outputPermission = at.infoLines + std::size_t{kMaxInfoLines} * (1 + room.infoLine);
    at.programLinks = at.outputPermission + 1;
    at.sectionCount = at.programLinks + 1;
    at.sectionStartCount = at.sectionCount + 4;
    at.lineCount = at.sectionStartCount + 4;
    at.streamSize = at.lineCount + 4;
    at.tables = at.streamSize + 4;
    return at;
}
// The large form's slots hold as many bytes as their strings have characters.
inline constexpr Layout kLayout =
    LayOut({kDocTitleLength, kTitlePageLineLength, kSectionTitleLength, kInfoLineLength});

constexpr std::size_t kLeftMargin = kLayout.leftMargin;
constexpr std::size_t kColourScheme = kLayout.colourScheme;
constexpr std::size_t kDocTitle = kLayout.docTitle;
constexpr std::size_t kTitlePageCount = kLayout.titlePageCount;
constexpr std::size_t kTitlePageLines = kLayout.titlePageLines;  // line i at 9 + 41·i
constexpr std::size_t kMenuStyle = kLayout.menuStyle;
constexpr std::size_t kPhraseCoding = kLayout.phraseCoding;
constexpr std::size_t kInfoCount = kLayout.infoCount;
constexpr std::size_t kInfoLines = kLayout.infoLines;  // line i at 117 + 59·i
constexpr std::size_t kOutputPermission = kLayout.outputPermission;
// Whether a line is a program link, as the bind found: not recorded (an
// image bound before it was), none, or some.
constexpr std::size_t kProgramLinks = kLayout.programLinks;
enum ProgramLinks : std::uint8_t { kLinksNotRecorded, kNoLinks, kSomeLinks };
constexpr std::size_t kSectionCount = kLayout.sectionCount;
constexpr std::size_t kSectionStartCount = kLayout.sectionStartCount;
constexpr std::size_t kLineCount = kLayout.lineCount;
constexpr std::size_t kStreamSize = kLayout.streamSize;
constexpr std::size_t kTables = kLayout.tables;  // the section titles
constexpr std::size_t kLongSize = 4;
// Every count and offset is a long.
constexpr std::int64_t kMaxCount = 0xFFFFFFFF;
constexpr std::int64_t kMaxLines = kMaxCount;
constexpr std::int64_t kMaxStreamBytes = kMaxCount;
// Section numbers are kept in ints by the reader's menu.
constexpr std::int64_t kMaxSections = 0x7FFFFFFF;
static_assert(kMarkSize == 16 && kLeftMargin == 16 && kDocTitle == 18 && kTitlePageCount == 49 &&
              kMenuStyle == 173 && kInfoLines == 176 && kOutputPermission == 766 &&
              kSectionCount == 768 && kTables == 784);

// The little-endian long at `at`.
constexpr std::uint64_t Long(const std::uint8_t* image, std::size_t at) {
    return static_cast<std::uint64_t>(image[at]) | static_cast<std::uint64_t>(image[at + 1]) << 8 |
           static_cast<std::uint64_t>(image[at + 2]) << 16 |
           static_cast<std::uint64_t>(image[at + 3]) << 24;
}

// The bytes an image of this layout and these counts takes.
constexpr std::uint64_t ImageSize(const Layout& layout, std::uint64_t sections,
                                  std::uint64_t starts, std::uint64_t lines,
                                  std::uint64_t stream_bytes) {
    return layout.tables + (layout.room.sectionTitle + 1) * sections +
           kLongSize * (starts + lines) + stream_bytes;
}
constexpr std::uint64_t ImageSize(std::uint64_t sections, std::uint64_t starts, std::uint64_t lines,
                                  std::uint64_t stream_bytes) {
    return ImageSize(kLayout, sections, starts, lines, stream_bytes);
}

// The link table: present in a large image only where sections nest or
// lines link, right behind the text stream, so that an image without either
// is as it always was. All numbers little-endian.
//   0   16  the mark: byte 3, then "TOME link table"
//   16  4   level count: 0, or the section count S
//   20  4   link count K
//   24  4   address bytes A
//   28  S   each section's level: 1 a section, 2 a subsection, 3 below that
//   then K × 12: line (4), place (2: the first character of the link in the
//       line's text, from 1), length (2: its characters), target (4: a
//       section number, or kAddressTarget plus where the web address stands
//       in the addresses)
//   then A: the web addresses, each a length (2) and its bytes
// Links are in the order of their lines and places.
inline constexpr char kLinkTableMark[] = "\x03TOME link table";
constexpr std::size_t kLinkTableMarkSize = sizeof kLinkTableMark - 1;
constexpr std::size_t kLevelCount = 16;
constexpr std::size_t kLinkCount = 20;
constexpr std::size_t kAddressBytes = 24;
constexpr std::size_t kLevels = 28;
constexpr std::size_t kLinkEntrySize = 12;
constexpr std::uint32_t kAddressTarget = 0x80000000;
constexpr int kMaxSectionLevel = 3;
static_assert(kLinkTableMarkSize == 16);

// The bytes a link table of these counts takes.
constexpr std::uint64_t LinkTableSize(std::uint64_t levels, std::uint64_t links,
                                      std::uint64_t address_bytes) {
    return kLevels + levels + kLinkEntrySize * links + address_bytes;
}

// The flow table: present in a large or Unicode image only where some text
// flows, behind the text stream and the link table (where there is one), so
// that an image without flowing text is as it always was. It names the paragraphs that the reader
// lays out afresh at the width of its screen; every other line is shown as written.
//   0   16  the mark: byte 4, then "TOME flow table"
//   16  4   paragraph count P
//   20  P × 9: first line (4), line count (4), hanging indent (1)
// A paragraph's lines are read as one text, the first line whole and the
// others behind their first `hang` columns; rows after the first begin with
// the first `hang` columns of the paragraph's second line (blanks for a
// paragraph of one line). Paragraphs are in line order and do not overlap.
inline constexpr char kFlowTableMark[] = "\x04TOME flow table";
constexpr std::size_t kFlowTableMarkSize = sizeof kFlowTableMark - 1;
constexpr std::size_t kFlowCount = 16;
constexpr std::size_t kFlows = 20;
constexpr std::size_t kFlowEntrySize = 9;
static_assert(kFlowTableMarkSize == 16);

// The bytes a flow table of `paragraphs` takes.
constexpr std::uint64_t FlowTableSize(std::uint64_t paragraphs) {
    return kFlows + kFlowEntrySize * paragraphs;
}
}  // namespace large

// A link of a line: where it stands in the line's text and where it leads.
struct LineLink {
    LineNumber line = 0;
    int place = 0;   // its first character in the line's text, from 1
    int length = 0;  // its characters
    // A section number, or 0 for a web address.
    LineNumber section = 0;
    std::string_view address;
};

// A paragraph of flowing text: lines first..first+lines-1.
struct FlowParagraph {
    LineNumber first = 0;
    LineNumber lines = 0;
    int hang = 0;
};

// The Unicode form: the large form's layout with string slots of four bytes
// a column, the limits in columns staying those of the other forms. In a
// text line the byte 0xFF opens a run of characters outside ASCII in UTF-8,
// which ends at the first byte below 0x80 or at the next 0xFF; outside a run every byte means
// what it means in the other forms. The run byte right in front of a tilde
// makes it a tilde shown as itself, where a tilde alone is the page-break
// mark. A block run's character byte 0xFF stands for one grapheme cluster
// in UTF-8: a length byte (escaped as a run byte is), the cluster's bytes,
// then the count; every other character byte is code page 437.
namespace unicode {
inline constexpr char kMark[] = "\x02TOME utf-8 form";
static_assert(sizeof kMark - 1 == large::kMarkSize);
constexpr std::size_t kBytesPerColumn = 4;
inline constexpr large::Layout kLayout =
    large::LayOut({kBytesPerColumn * kDocTitleLength, kBytesPerColumn* kTitlePageLineLength,
                   kBytesPerColumn* kSectionTitleLength, kBytesPerColumn* kInfoLineLength});
static_assert(kLayout.tables == 2974 && kLayout.room.infoLine < 256);
constexpr std::uint8_t kRunOpen = 0xFF;
// Whether a byte belongs to a run: the run ends at the first that does not,
// a byte below 0x80 or the run byte, which UTF-8 never holds.
constexpr bool InRun(std::uint8_t byte) {
    return byte >= 0x80 && byte != kRunOpen;
}
// Behind the run byte: the character shown as itself.
constexpr std::uint8_t kShownTilde = '~';
// The page-break mark in a line's text decoded to UTF-8, where a tilde is a
// tilde: a byte that UTF-8 never holds.
constexpr std::uint8_t kPageBreakText = 0xFF;
// A block run's character byte that a cluster in UTF-8 follows.
constexpr std::uint8_t kClusterRun = 0xFF;
}  // namespace unicode

// The layout of a form other than the standard one.
constexpr const large::Layout& LayoutOf(ImageForm form) {
    return form == ImageForm::kUnicode ? unicode::kLayout : large::kLayout;
}

// The form the bytes are in: large or Unicode when they start with that
// form's mark, otherwise standard.
ImageForm FormOf(const std::uint8_t* image, std::size_t size);

class ManuscriptImage {
  public:
    // image: the header block followed by the text stream, in any form.
    // `size` bytes are there to read; the standard form is always kImageSize. The
    // counts and table places are taken from the header here, so a large or
    // Unicode image must have passed CheckImageFrame (viewer/image_check.h).
    ManuscriptImage(std::uint8_t* image, std::size_t size);
    // A standard image of kImageSize bytes, or a large or Unicode one whose
    // size follows from its header.
    explicit ManuscriptImage(std::uint8_t* image);

    ImageForm form() const { return form_; }
    // Whether text lines hold runs of UTF-8 and the string slots UTF-8; in
    // the other forms both hold code page 437 bytes.
    bool IsUnicode() const { return form_ == ImageForm::kUnicode; }
    // What the bind recorded of the program links: only the forms beside the
    // standard one do.
    large::ProgramLinks programLinks() const {
        return form_ == ImageForm::kStandard
                   ? large::kLinksNotRecorded
                   : static_cast<large::ProgramLinks>(image_[at_.programLinks]);
    }
    std::size_t size() const { return size_; }

    std::uint8_t leftMargin() const { return image_[at_.leftMargin]; }
    std::uint8_t colourScheme() const { return image_[at_.colourScheme]; }
    void setColourScheme(std::uint8_t scheme) { image_[at_.colourScheme] = scheme; }
    std::string docTitle() const { return Slot(at_.docTitle, at_.room.docTitle); }
    std::uint8_t titlePageCount() const { return image_[at_.titlePageCount]; }
    std::string titlePageLines(int i) const {
        return Slot(TitlePageSlot(i), at_.room.titlePageLine);
    }
    std::uint8_t MenuStyle() const { return image_[at_.menuStyle]; }
    void setMenuStyle(std::uint8_t style) { image_[at_.menuStyle] = style; }
    LineNumber sectionCount() const { return sectionCount_; }
    std::string sectionTitles(LineNumber i) const {
        return Slot(SectionTitleSlot(i), at_.room.sectionTitle);
    }
    // Rewrites title i in its slot (as much as the slot holds is kept: 40
    // characters, or in the Unicode form the whole clusters that fit).
    void setSectionTitle(LineNumber i, std::string_view title) {
        SetSlot(SectionTitleSlot(i), at_.room.sectionTitle, title);
    }
    LineNumber lineCount() const { return lineCount_; }
    // The offset of line n's first byte in the text stream, as stored.
    std::size_t lineOffsets(LineNumber n) const {
        return Number(at_.lineOffsets + at_.entry * static_cast<std::size_t>(n - 1), at_.entry);
    }
    // The line offsets as stored, each OffsetWidth() bytes: for a walk over
    // every line.
    const std::uint8_t* LineOffsetTable() const { return image_ + at_.lineOffsets; }
    std::size_t OffsetWidth() const { return at_.entry; }
    LineNumber sectionStartCount() const { return sectionStartCount_; }
    LineNumber sectionStarts(LineNumber i) const {
        return static_cast<LineNumber>(
            Number(at_.sectionStarts + at_.entry * static_cast<std::size_t>(i - 1), at_.entry));
    }
    std::uint8_t phraseCoding() const { return image_[at_.phraseCoding]; }
    std::uint8_t infoCount() const { return image_[at_.infoCount]; }
    std::string infoLines(int i) const { return Slot(InfoSlot(i), at_.room.infoLine); }
    std::uint8_t outputPermission() const { return image_[at_.outputPermission]; }

    const std::uint8_t* stream() const { return image_ + at_.stream; }
    // The bytes of the text stream: 64512 in the standard form, the coded lines
    // exactly in the others.
    std::size_t streamSize() const { return streamSize_; }
    // Line n's first byte. A line that does not end right in front of the
    // next line's start (the last line: inside the stream) gives the stream's
    // last byte, a line end, so that a walk never leaves the stream nor reads
    // into another line, even on an image whose lines were not checked one
    // by one: a walk over every line reads the stream about once.
    const std::uint8_t* Line(LineNumber n) const {
        const std::size_t at = lineOffsets(n);
        const bool last = n == lineCount_;
        const std::size_t next = last ? streamSize_ : lineOffsets(n + 1);
        const bool own_bytes =
            at < next && next <= streamSize_ && (last || stream()[next - 1] == kLineEnd);
        return stream() + (own_bytes ? at : streamSize_ - 1);
    }
    const std::uint8_t* bytes() const { return image_; }

    // The level of section i: 1, or deeper for a subsection.
    int sectionLevel(LineNumber i) const {
        return levels_ == 0 ? 1 : image_[levels_ + static_cast<std::size_t>(i - 1)];
    }
    // The links of the lines, in the order of their lines and places; k from 1.
    LineNumber linkCount() const { return linkCount_; }
    LineLink link(LineNumber k) const;
    // The first link on line `line` or after it: linkCount() + 1 when none.
    LineNumber FirstLinkFrom(LineNumber line) const;
    // Where the link table starts, 0 when there is none.
    std::size_t LinkTableAt() const { return linkTable_; }
    // The paragraphs of flowing text, in line order; k from 1.
    LineNumber flowCount() const { return flowCount_; }
    FlowParagraph flow(LineNumber k) const {
        const std::size_t entry =
            flowTable_ + large::kFlows + large::kFlowEntrySize * static_cast<std::size_t>(k - 1);
        return {static_cast<LineNumber>(large::Long(image_, entry)),
                static_cast<LineNumber>(large::Long(image_, entry + 4)), image_[entry + 8]};
    }
    // The paragraph that holds line n: 0 when it is shown as written.
    LineNumber FlowOf(LineNumber n) const {
        const LineNumber k = FlowEndingAfter(n);
        return k <= flowCount_ && flow(k).first <= n ? k : 0;
    }
    // The first paragraph that ends behind line n, which holds it or follows
    // it: flowCount() + 1 when there is none.
    LineNumber FlowEndingAfter(LineNumber n) const;
    // Where the flow table starts, 0 when there is none.
    std::size_t FlowTableAt() const { return flowTable_; }

    // Where the host can give pages back (see PassedPages), a long walk over
    // the lines says where it stands, and the pages of the line offsets and
    // of the text stream that it has passed go back. Nothing else of the
    // image is given back: the reader changes header bytes in place.
    void SetPageRelease(const PageRelease& release);
    void WalkedTo(LineNumber n) const {
        if (n < 1 || n > lineCount_) return;
        offsets_walk_.At(image_ + at_.lineOffsets + at_.entry * static_cast<std::size_t>(n - 1));
        text_walk_.At(stream() + std::min(lineOffsets(n), streamSize_));
    }

    // The places of the numbered string slots (1-based) and the bytes each
    // holds behind its length byte, for the check.
    std::size_t DocTitleSlot() const { return at_.docTitle; }
    std::size_t TitlePageSlot(int i) const {
        return at_.titlePageLines + (at_.room.titlePageLine + 1) * static_cast<std::size_t>(i - 1);
    }
    std::size_t SectionTitleSlot(LineNumber i) const {
        return at_.sectionTitles + (at_.room.sectionTitle + 1) * static_cast<std::size_t>(i - 1);
    }
    std::size_t InfoSlot(int i) const {
        return at_.infoLines + (at_.room.infoLine + 1) * static_cast<std::size_t>(i - 1);
    }
    const SlotRoom& Room() const { return at_.room; }

  private:
    // Where the fields of the loaded form stand.
    struct Places {
        SlotRoom room;
        std::size_t leftMargin, colourScheme, docTitle, titlePageCount, titlePageLines, menuStyle,
            phraseCoding, infoCount, infoLines, outputPermission, programLinks;
        std::size_t sectionTitles, sectionStarts, lineOffsets, stream;
        std::size_t entry;  // the bytes of a line offset or section start
    };

    // A little-endian number of `width` bytes: 2 or 4.
    std::size_t Number(std::size_t at, std::size_t width) const {
        std::size_t value = image_[at] | std::size_t{image_[at + 1]} << 8;
        if (width == 4)
            value |= std::size_t{image_[at + 2]} << 16 | std::size_t{image_[at + 3]} << 24;
        return value;
    }
    std::size_t FindLinkTable(std::size_t at);
    void FindFlowTable(std::size_t at);
    std::string Slot(std::size_t at, std::size_t room) const;
    void SetSlot(std::size_t at, std::size_t room, std::string_view text);

    std::uint8_t* image_;
    std::size_t size_;
    ImageForm form_;
    Places at_;
    LineNumber sectionCount_, sectionStartCount_, lineCount_;
    std::size_t streamSize_;
    std::size_t linkTable_ = 0, levels_ = 0, links_ = 0, addresses_ = 0;
    LineNumber linkCount_ = 0;
    std::size_t flowTable_ = 0;
    LineNumber flowCount_ = 0;
    // Only hints to the system, which change nothing the image holds.
    mutable PassedPages offsets_walk_, text_walk_;
};

}  // namespace tome::viewer
