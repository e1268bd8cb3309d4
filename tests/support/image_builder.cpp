/*
 * Builds a manuscript image in memory for tests. Chained setters each return *this and only record
 * lines, section titles and starts, header values and table entries. Build then writes the
 * fixed-size standard image, or hands over to BuildLarge when the large or Unicode form was asked
 * for. Levels, Flow and Link switch on the large form. BuildLarge lays out the header from slot
 * widths, then writes counts, section slots, a line offset table and the text stream, and appends
 * the link and flow tables after them. Section records the number of the next line, so it must
 * come before the lines it covers.
 */
#include "support/image_builder.h"

#include <algorithm>

namespace tome::testing {

using namespace tome::viewer;

namespace {

// Writes a 16-bit little-endian value, low byte first, and drops any higher bits: 300 becomes
// 0x2C, 0x01.
void PutWord(std::vector<std::uint8_t>& image, std::size_t at, int value) {
    image[at] = static_cast<std::uint8_t>(value & 0xFF);
    image[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Writes a 32-bit value the same way, low byte first; each shifted value is cut to its low byte by
// the cast.
void PutLong(std::vector<std::uint8_t>& image, std::size_t at, std::size_t value) {
    for (int k = 0; k < 4; ++k) image[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// A length byte followed by the raw text, unpadded: "Hi" at 18 puts 2 at 18, 'H' at 19 and 'i' at
// 20. The rest of the slot keeps whatever fill the image already holds.
void PutSlot(std::vector<std::uint8_t>& image, std::size_t at, std::string_view text) {
    image[at] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), image.begin() + static_cast<std::ptrdiff_t>(at) + 1);
}

}  // namespace

ImageBuilder::ImageBuilder() = default;

ImageBuilder& ImageBuilder::Line(std::string_view coded) {
    lines_.emplace_back(coded);
    return *this;
}

ImageBuilder& ImageBuilder::Lines(int count) {
    for (int i = 0; i < count; ++i) lines_.push_back("Line " + std::to_string(lines_.size() + 1));
    return *this;
}

ImageBuilder& ImageBuilder::Section(std::string_view title) {
    section_titles_.emplace_back(title);
    // The start is the 1-based number of the next line to be added, so a Section before any line
    // records 1.
    section_starts_.push_back(static_cast<int>(lines_.size()) + 1);
    return *this;
}

ImageBuilder& ImageBuilder::Title(std::string_view doc_title) {
    doc_title_ = doc_title;
    return *this;
}
ImageBuilder& ImageBuilder::TitlePage(std::string_view line) {
    title_page_.emplace_back(line);
    return *this;
}
ImageBuilder& ImageBuilder::Info(std::string_view line) {
    info_.emplace_back(line);
    return *this;
}
ImageBuilder& ImageBuilder::Margin(std::uint8_t left_margin) {
    left_margin_ = left_margin;
    return *this;
}
ImageBuilder& ImageBuilder::Scheme(std::uint8_t colour_scheme) {
    colour_scheme_ = colour_scheme;
    return *this;
}
ImageBuilder& ImageBuilder::Style(std::uint8_t menu_style) {
    menu_style_ = menu_style;
    return *this;
}
ImageBuilder& ImageBuilder::Phrases(bool on) {
    phrase_coding_ = on ? 1 : 0;
    return *this;
}
ImageBuilder& ImageBuilder::Permission(std::uint8_t output_permission) {
    output_permission_ = output_permission;
    return *this;
}

ImageBuilder& ImageBuilder::Large(bool on) {
    large_ = on;
    return *this;
}

ImageBuilder& ImageBuilder::Levels(std::vector<int> levels) {
    levels_ = std::move(levels);
    // Levels, links and flows exist only in the large form's tables, so each setter turns the
    // large form on.
    large_ = true;
    return *this;
}

ImageBuilder& ImageBuilder::Flow(int first, int lines, int hang) {
    flows_.push_back({first, lines, hang});
    large_ = true;
    return *this;
}

ImageBuilder& ImageBuilder::Link(int line, int place, int length, int section) {
    links_.push_back({line, place, length, section});
    large_ = true;
    return *this;
}

ImageBuilder& ImageBuilder::Unicode(bool on) {
    unicode_ = on;
    return *this;
}

// Written from the layout as documented, apart from tome-bind's writer: the
// Unicode form's slots hold four bytes a column, which moves every field
// behind the document title.
std::vector<std::uint8_t> ImageBuilder::BuildLarge() const {
    // Every text slot is one length byte plus its column count times the bytes per column: the
    // title slot takes 31 bytes, or 121 in the Unicode form.
    const std::size_t per_column = unicode_ ? 4 : 1;
    const std::size_t title = 1 + 30 * per_column, page_line = 1 + 40 * per_column,
                      section = 1 + 40 * per_column, info = 1 + 58 * per_column;
    // Each offset follows from the one before it. Without Unicode, page_count is 18+31=49, style
    // is 49+1+3*41=173, info_at is 176 and permission is 176+10*59=766. Three title-page slots and
    // ten info slots are always reserved.
    const std::size_t page_count = 18 + title, style = page_count + 1 + 3 * page_line,
                      info_at = style + 3, permission = info_at + 10 * info;
    std::vector<std::string> lines = lines_;
    // An empty builder still gets one empty line, so the image always has at least one line. Each
    // line counts its bytes plus its end byte.
    if (lines.empty()) lines.emplace_back();
    std::size_t stream_bytes = 0;
    for (const std::string& line : lines) stream_bytes += line.size() + 1;
    const std::size_t titles = section_titles_.size(), starts = section_starts_.size();
    // The 18 comes from the permission byte, a zero byte and four 32-bit counts. After them come
    // the section slots, 4 bytes per section start and per line offset, and the stream.
    std::vector<std::uint8_t> image(
        permission + 18 + section * titles + 4 * (starts + lines.size()) + stream_bytes,
        kUnusedFill);
    // The leading mark alone tells the large form from the Unicode form; the layout that follows
    // depends only on per_column.
    std::copy_n(unicode_ ? unicode::kMark : large::kMark, large::kMarkSize, image.begin());
    image[16] = left_margin_;
    image[17] = colour_scheme_;
    PutSlot(image, 18, doc_title_);
    image[page_count] = static_cast<std::uint8_t>(title_page_.size());
    for (std::size_t i = 0; i < title_page_.size(); ++i)
        PutSlot(image, page_count + 1 + page_line * i, title_page_[i]);
    image[style] = menu_style_;
    image[style + 1] = phrase_coding_;
    image[style + 2] = static_cast<std::uint8_t>(info_.size());
    for (std::size_t i = 0; i < info_.size(); ++i) PutSlot(image, info_at + info * i, info_[i]);
    image[permission] = output_permission_;
    image[permission + 1] = 0;
    PutLong(image, permission + 2, titles);
    PutLong(image, permission + 6, starts);
    PutLong(image, permission + 10, lines.size());
    PutLong(image, permission + 14, stream_bytes);
    std::size_t at = permission + 18;
    for (const std::string& title_text : section_titles_) {
        PutSlot(image, at, title_text);
        at += section;
    }
    for (int start : section_starts_) {
        PutLong(image, at, static_cast<std::size_t>(start));
        at += 4;
    }
    // The stream starts right after the offset table. Offsets count from the stream's start and
    // include each end byte, so lines "ab" and "c" get offsets 0 and 3.
    std::size_t stream = at + 4 * lines.size(), offset = 0;
    for (const std::string& line : lines) {
        PutLong(image, at, offset);
        at += 4;
        std::copy(line.begin(), line.end(), image.begin() + static_cast<std::ptrdiff_t>(stream));
        stream += line.size();
        image[stream++] = kLineEnd;
        offset += line.size() + 1;
    }
    // The tables go after the stream at the image's current end, the link table before the flow
    // table. Levels alone are enough to write a link table.
    if (!links_.empty() || !levels_.empty()) AppendLinkTable(image);
    if (!flows_.empty()) AppendFlowTable(image);
    return image;
}

void ImageBuilder::AppendLinkTable(std::vector<std::uint8_t>& image) const {
    std::size_t at = image.size();
    // The resize fills with zeros, so bytes inside an entry that are not written stay 0. Each
    // level is stored as a single byte.
    image.resize(at + large::kLevels + levels_.size() + large::kLinkEntrySize * links_.size(), 0);
    std::copy_n(large::kLinkTableMark, large::kLinkTableMarkSize, image.begin() + at);
    PutLong(image, at + large::kLevelCount, levels_.size());
    PutLong(image, at + large::kLinkCount, links_.size());
    at += large::kLevels;
    for (int level : levels_) image[at++] = static_cast<std::uint8_t>(level);
    // Each entry holds the line as 32 bits at 0, place and length as one byte each at 4 and 6, and
    // the section as 32 bits at 8.
    for (const auto& [line, place, length, section] : links_) {
        PutLong(image, at, static_cast<std::size_t>(line));
        image[at + 4] = static_cast<std::uint8_t>(place);
        image[at + 6] = static_cast<std::uint8_t>(length);
        PutLong(image, at + 8, static_cast<std::size_t>(section));
        at += large::kLinkEntrySize;
    }
}

void ImageBuilder::AppendFlowTable(std::vector<std::uint8_t>& image) const {
    std::size_t at = image.size();
    image.resize(at + large::FlowTableSize(flows_.size()), 0);
    std::copy_n(large::kFlowTableMark, large::kFlowTableMarkSize, image.begin() + at);
    PutLong(image, at + large::kFlowCount, flows_.size());
    at += large::kFlows;
    // Each entry holds the first line and the line count as 32 bits at 0 and 4, and the hang as a
    // byte at 8.
    for (const auto& [first, lines, hang] : flows_) {
        PutLong(image, at, static_cast<std::size_t>(first));
        PutLong(image, at + 4, static_cast<std::size_t>(lines));
        image[at + 8] = static_cast<std::uint8_t>(hang);
        at += large::kFlowEntrySize;
    }
}

std::vector<std::uint8_t> ImageBuilder::Build() const {
    // The Unicode form alone also goes through BuildLarge, even when large_ is off.
    if (large_ || unicode_) return BuildLarge();
    // Slots left unset keep kUnusedFill.
    std::vector<std::uint8_t> image(kImageSize, kUnusedFill);
    image[offset::kFormat] = 1;
    image[offset::kLeftMargin] = left_margin_;
    image[offset::kColourScheme] = colour_scheme_;
    PutSlot(image, offset::kDocTitle, doc_title_);
    image[offset::kTitlePageCount] = static_cast<std::uint8_t>(title_page_.size());
    for (std::size_t i = 0; i < title_page_.size(); ++i)
        PutSlot(image, 41 * (i + 1) - 6, title_page_[i]);
    image[offset::kMenuStyle] = menu_style_;
    image[offset::kSectionCount] = static_cast<std::uint8_t>(section_titles_.size());
    for (std::size_t i = 0; i < section_titles_.size(); ++i)
        PutSlot(image, 119 + 41 * (i + 1), section_titles_[i]);
    // Matches the single empty line that is added further down when there are no lines. The count
    // is written twice, into two fields.
    const int line_count = std::max<int>(1, static_cast<int>(lines_.size()));
    PutWord(image, offset::kLineCountCopy, line_count);
    // These 12 bytes are zero rather than the unused fill.
    std::fill_n(image.begin() + offset::kReserved, 12, 0);
    PutWord(image, offset::kLineCount, line_count);
    image[offset::kSectionStartCount] = static_cast<std::uint8_t>(section_starts_.size());
    for (std::size_t i = 0; i < section_starts_.size(); ++i)
        PutWord(image, 36071 + 2 * (i + 1), section_starts_[i]);
    image[offset::kPhraseCoding] = phrase_coding_;
    image[offset::kInfoCount] = static_cast<std::uint8_t>(info_.size());
    // Info slots step by 59 bytes, starting at 36355.
    for (std::size_t i = 0; i < info_.size(); ++i) PutSlot(image, 36296 + 59 * (i + 1), info_[i]);
    image[offset::kOutputPermission] = output_permission_;

    // The text stream: lines one after the other, then spaces.
    std::size_t at = kHeaderSize;
    std::vector<std::string> lines = lines_;
    if (lines.empty()) lines.emplace_back();
    for (std::size_t n = 0; n < lines.size(); ++n) {
        // The offset table holds 16-bit words from 2472, counted from kHeaderSize. Lines "ab" and
        // "c" give 0 and 3, and offsets past 65535 lose their high bits.
        PutWord(image, 2470 + 2 * (n + 1), static_cast<int>(at - kHeaderSize));
        for (char c : lines[n]) image[at++] = static_cast<std::uint8_t>(c);
        image[at++] = kLineEnd;
    }
    // Everything after the last line end becomes spaces, not the unused fill.
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(at), image.end(), ' ');
    return image;
}

}  // namespace tome::testing
