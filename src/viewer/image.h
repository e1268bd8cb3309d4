// The manuscript image: the header block and the coded text stream, addressed
// in place. Every field is read through a named accessor that knows its
// offset; nothing else indexes raw header bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

class ManuscriptImage {
  public:
    // image: kImageSize bytes, the header block followed by the text stream.
    explicit ManuscriptImage(std::uint8_t* image) : image_(image) {}

    std::uint8_t leftMargin() const { return image_[offset::kLeftMargin]; }
    std::uint8_t colourScheme() const { return image_[offset::kColourScheme]; }
    void setColourScheme(std::uint8_t scheme) { image_[offset::kColourScheme] = scheme; }
    std::string docTitle() const { return Slot(offset::kDocTitle, kDocTitleLength); }
    std::uint8_t titlePageCount() const { return image_[offset::kTitlePageCount]; }
    std::string titlePageLines(int i) const {
        return Slot(offset::TitlePageLine(i), kTitlePageLineLength);
    }
    std::uint8_t MenuStyle() const { return image_[offset::kMenuStyle]; }
    void setMenuStyle(std::uint8_t style) { image_[offset::kMenuStyle] = style; }
    std::uint8_t sectionCount() const { return image_[offset::kSectionCount]; }
    std::string sectionTitles(int i) const {
        return Slot(offset::SectionTitle(i), kSectionTitleLength);
    }
    // Rewrites title i in its slot (at most 40 characters are kept).
    void setSectionTitle(int i, std::string_view title) {
        SetSlot(offset::SectionTitle(i), kSectionTitleLength, title);
    }
    std::uint16_t lineCount() const { return Word(offset::kLineCount); }
    std::uint16_t lineOffsets(int n) const { return Word(offset::LineOffset(n)); }
    std::uint8_t sectionStartCount() const { return image_[offset::kSectionStartCount]; }
    std::uint16_t sectionStarts(int i) const { return Word(offset::SectionStart(i)); }
    std::uint8_t phraseCoding() const { return image_[offset::kPhraseCoding]; }
    std::uint8_t infoCount() const { return image_[offset::kInfoCount]; }
    std::string infoLines(int i) const { return Slot(offset::InfoLine(i), kInfoLineLength); }
    std::uint8_t outputPermission() const { return image_[offset::kOutputPermission]; }

    const std::uint8_t* stream() const { return image_ + kHeaderSize; }
    const std::uint8_t* bytes() const { return image_; }

  private:
    std::uint16_t Word(std::size_t at) const {
        return static_cast<std::uint16_t>(image_[at] | (image_[at + 1] << 8));
    }
    std::string Slot(std::size_t at, int max_length) const;
    void SetSlot(std::size_t at, int max_length, std::string_view text);

    std::uint8_t* image_;
};

// Checks the invariants the reader relies on to stay inside the image: counts,
// string lengths and the margin within their limits, every line inside the
// stream, ended by a 13 and starting right behind the line before, section
// starts increasing and within 1..lineCount (one per section title), block
// runs not cut by the line end, lines at most 255 columns wide. Returns an
// empty string for a sound image, otherwise a one-line description of the
// first fault.
std::string CheckImage(const std::uint8_t* image);

}  // namespace tome::viewer
