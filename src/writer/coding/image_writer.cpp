/*
 * Checks a manuscript against the image format's limits and codes it into a byte image: the
 * standard form when everything fits it, otherwise the large form, or the Unicode form for UTF-8
 * text. ImageLayout holds the manuscript, the output image and the diagnostics list for one Build.
 * Build runs the checks, then CodeLines, which reserves room at the front of the image for the
 * large form's header and tables and appends each coded line behind it. Each line's 32-bit offset
 * goes into the large form's table. If no new error arose, the standard form is rebuilt from that
 * buffer by WriteHeader and WriteStream, or else WriteLargeImage fills the reserved room in place.
 * On any error, running out of memory included, the image is left empty.
 */
#include "writer/coding/image_writer.h"

#include <algorithm>
#include <new>
#include <string>

#include "launch/program_link.h"
#include "text/unicode.h"
#include "viewer/image.h"
#include "viewer/line_decode.h"
#include "writer/coding/block_coder.h"
#include "writer/coding/phrase_coder.h"

namespace tome::writer {

using namespace tome::viewer;

namespace {

// The large form's header keeps the menu style in one byte, so it may range from 0 to 255.
constexpr int kMaxMenuStyle = 255;
// WriteLinkTable stores an address's length in two bytes, low byte first, so no web address may
// pass 65535 bytes.
constexpr std::size_t kMaxAddressLength = 0xFFFF;

// Build must run the checks before coding. Coding fills stream_at_, lines_coded_, stream_bytes_
// and link_candidates_, which the image writers read afterwards.
class ImageLayout {
  public:
    ImageLayout(const Manuscript& manuscript, std::vector<std::uint8_t>& image, Diagnostics& errors)
        : m_(manuscript), image_(image), errors_(errors) {}

    bool Build();

  private:
    void Error(const Place& place, std::string message) {
        errors_.push_back({place, std::move(message)});
    }
    void CheckText(const Text& text, int limit, const char* what);
    void CheckNumber(const Number& number, int max, const char* what);
    template <typename Item, typename PlaceOf>
    void CheckCount(const std::vector<Item>& items, int limit, const char* what, PlaceOf place_of);
    void CheckHeader();
    void CheckSections();
    void CheckLinks();
    void CodeLines();
    bool FitsStandardForm() const;

    // Appends, and never clears, so CodeLines can reuse one string for every line.
    void CodeLine(std::size_t n, std::string& coded) const;

    // Writes `value` in `width` bytes, low byte first. Bytes beyond `width` are dropped.
    void PutNumber(std::size_t at, std::uint64_t value, std::size_t width);
    void PutSlot(std::size_t at, const std::string& bytes);
    void WriteHeader();
    void WriteStream(const std::vector<std::uint8_t>& coded);
    void WriteLargeImage();
    void WriteLinkTable();
    void WriteFlowTable();
    bool HasLinkLine() const;
    bool HasLinkTable() const;
    // The layout of the image beside the standard one that the manuscript
    // takes.
    const large::Layout& Layout() const { return m_.unicode ? unicode::kLayout : large::kLayout; }
    // Where the large form's table of line offsets starts, behind the
    // sections' titles and first lines.
    std::size_t LineOffsetsAt() const {
        // Each section takes its title slot (the room and one length byte) and one long first-line
        // number. With 3 sections the offsets start at tables + 3 * (room + 1 + kLongSize).
        return Layout().tables +
               (Layout().room.sectionTitle + 1 + large::kLongSize) * m_.sections.size();
    }

    const Manuscript& m_;
    std::vector<std::uint8_t>& image_;
    Diagnostics& errors_;
    // The lines are coded straight into the image, behind the room the large
    // form's header and tables take; the standard form copies them out.
    std::size_t stream_at_ = 0;
    // Counts only the lines that fit the stream. After an overflow it stays at the first line that
    // did not fit.
    std::size_t lines_coded_ = 0;  // in the stream, their offsets in the large form's table
    std::vector<LineNumber> link_candidates_;  // text lines that open with a link's marker
    // Counts every coded byte, lines past the stream's limit included, so the overflow message can
    // give the whole need.
    std::size_t stream_bytes_ = 0;
};

// A string within its columns; in UTF-8 within its slot's bytes too, four a
// column, which only characters of many marks can pass.
void ImageLayout::CheckText(const Text& text, int limit, const char* what) {
    // In the code page form one byte is one column, so the byte count is the width.
    if (!m_.unicode) {
        if (static_cast<int>(text.bytes.size()) > limit)
            Error(text.place, std::string(what) + " has " + std::to_string(text.bytes.size()) +
                                  " characters; the limit is " + std::to_string(limit));
        return;
    }
    const int columns = text::TextColumns(text.bytes);
    const std::size_t room = unicode::kBytesPerColumn * static_cast<std::size_t>(limit);
    // Only one error per text: the byte limit is checked only when the columns fit.
    if (columns > limit)
        Error(text.place, std::string(what) + " is " + std::to_string(columns) +
                              " columns wide; the limit is " + std::to_string(limit));
    else if (text.bytes.size() > room)
        Error(text.place, std::string(what) + " takes " + std::to_string(text.bytes.size()) +
                              " bytes of UTF-8; the limit is " + std::to_string(room));
}

void ImageLayout::CheckNumber(const Number& number, int max, const char* what) {
    if (number.value > max) {
        Error(number.place, std::string(what) + " " + std::to_string(number.value) +
                                " is out of range; the limit is 0 to " + std::to_string(max));
    }
}

template <typename Item, typename PlaceOf>
void ImageLayout::CheckCount(const std::vector<Item>& items, int limit, const char* what,
                             PlaceOf place_of) {
    // items[limit] is the first item past the limit. It exists because the size is greater than
    // the limit, and the single error points at it.
    if (static_cast<int>(items.size()) > limit) {
        Error(place_of(items[limit]), "more than " + std::to_string(limit) + " " + what +
                                          "; the limit is " + std::to_string(limit));
    }
}

void ImageLayout::CheckHeader() {
    CheckText(m_.doc_title, kDocTitleLength, "the document title");
    CheckCount(m_.title_page, kMaxTitlePageLines, "title-page lines",
               [](const Text& t) { return t.place; });
    for (const Text& line : m_.title_page)
        CheckText(line, kTitlePageLineLength, "the title-page line");
    CheckCount(m_.info, kMaxInfoLines, "info lines", [](const Text& t) { return t.place; });
    for (const Text& line : m_.info) CheckText(line, kInfoLineLength, "the info line");
    CheckNumber(m_.left_margin, kMaxLeftMargin, "left margin");
    CheckNumber(m_.colour_scheme, kMaxColourScheme, "colour scheme");
    CheckNumber(m_.menu_style, kMaxMenuStyle, "menu style");
}

void ImageLayout::CheckLinks() {
    std::uint64_t address_bytes = 0;
    for (const Link& link : m_.links) {
        // `place` counts from 1, so a link at character 75 of length 10 ends at character 84.
        if (link.place + link.length - 1 > kMaxLineWidth)
            Error(link.where, "the link ends beyond character " + std::to_string(kMaxLineWidth) +
                                  " of its line");
        if (link.section == 0 && link.target.size() > kMaxAddressLength)
            Error(link.where, "the web address is " + std::to_string(link.target.size()) +
                                  " bytes long; the limit is " + std::to_string(kMaxAddressLength));
        // Each web address takes two length bytes and its own bytes in the link table's address
        // area. Section links take none.
        if (link.section == 0) address_bytes += 2 + link.target.size();
    }
    // One error for the whole table, placed at the last link. With no links the address total is
    // 0, so only a zero kAddressTarget could get here.
    if (m_.links.size() > static_cast<std::size_t>(large::kMaxCount) ||
        address_bytes >= large::kAddressTarget)
        Error(m_.links.back().where, "more links than the large form holds");
}

void ImageLayout::CheckSections() {
    // Beyond the standard form's sections the large form takes them, up to its
    // own limit.
    if (m_.sections.size() > static_cast<std::size_t>(large::kMaxSections)) {
        // The first section past the limit is the one named.
        Error(m_.sections[large::kMaxSections].title.place,
              "more than " + std::to_string(large::kMaxSections) + " sections; the limit is " +
                  std::to_string(large::kMaxSections));
    }
    const int line_count = static_cast<int>(m_.lines.size());
    for (std::size_t i = 0; i < m_.sections.size(); ++i) {
        const Section& section = m_.sections[i];
        CheckText(section.title, kSectionTitleLength, "the section title");
        const int next =
            i + 1 < m_.sections.size() ? m_.sections[i + 1].first_line : line_count + 1;
        if (section.first_line >= next)
            Error(section.title.place, "the section has no lines; every section needs one");
    }
    // A source whose lines were all refused has had its say already.
    if (line_count == 0 && errors_.size() == 0)
        Error({m_.file, 0, 0}, "the manuscript has no lines");
    if (m_.lines.size() > static_cast<std::size_t>(large::kMaxLines)) {
        // Names the first line past the limit, which Build also uses to skip coding.
        Error(m_.lines.place(large::kMaxLines), "more than " + std::to_string(large::kMaxLines) +
                                                    " lines; the limit is " +
                                                    std::to_string(large::kMaxLines));
    }
}

// A line's bytes in the stream, without its line end.
void ImageLayout::CodeLine(std::size_t n, std::string& coded) const {
    // Text lines go through the phrase coder, and block lines through the block coder.
    if (m_.lines.kind(n) == LineKind::kText) {
        AppendTextLine(m_.lines.text(n), m_.phrase_coding, coded, m_.unicode);
        return;
    }
    const SourceLine line = m_.lines[n];
    const std::vector<BlockRun>* runs = &line.runs;
    std::vector<BlockRun> indented;
    // Blank margin cells, with attribute 0, are put in front of the runs. Each run is added again
    // so that a leading blank run joins them. Cluster runs keep their cluster, and other runs keep
    // their byte and count.
    if (line.margin_blanks && m_.left_margin.value > 0) {
        AppendCells(indented, 0, ' ', m_.left_margin.value);
        for (const BlockRun& run : line.runs) {
            if (run.cluster.empty())
                AppendCells(indented, 0, run.ch, run.count);
            else
                AppendClusterCells(indented, 0, run.cluster, run.count);
        }
        runs = &indented;
    }
    coded += CodeBlockLine(*runs, line.kind == LineKind::kBlockWithAttrs, m_.unicode);
}

void ImageLayout::CodeLines() {
    const int margin = m_.left_margin.value;
    const std::size_t lines = m_.lines.size(), sections = m_.sections.size();
    std::size_t overflow = lines;
    // The room for a large image with all sections and lines and an empty stream: header, title
    // slots, first lines and line offsets. The stream starts right behind it.
    stream_at_ = static_cast<std::size_t>(large::ImageSize(Layout(), sections, sections, lines, 0));
    // Coding seldom makes a line longer than its text and two bytes; the room
    // asked for is taken only as it is written, and is only a hint.
    image_.clear();
    // A failed reservation is ignored because it is only a hint. The resize and inserts that
    // follow may still throw, and Build catches that.
    try {
        image_.reserve(stream_at_ + std::min<std::size_t>(m_.lines.held_bytes() + 2 * lines,
                                                          large::kMaxStreamBytes));
    } catch (const std::bad_alloc&) {
    }
    image_.resize(stream_at_, kUnusedFill);
    const std::size_t offsets_at = LineOffsetsAt();
    std::string coded;
    for (std::size_t n = 0; n < lines; ++n) {
        coded.clear();
        CodeLine(n, coded);
        // Link candidates are kept by line number counted from 1, the number HasLinkLine asks
        // about.
        if (m_.lines.kind(n) == LineKind::kText && m_.lines.text(n).starts_with(kLinkMarkerStart))
            link_candidates_.push_back(static_cast<LineNumber>(n + 1));
        // LineWidth reads the coded line up to its line end, so the end byte goes in before
        // measuring.
        coded += static_cast<char>(kLineEnd);
        const std::int64_t width = LineWidth(reinterpret_cast<const std::uint8_t*>(coded.data()),
                                             m_.phrase_coding, margin, m_.unicode);
        if (width > kMaxLineWidth) {
            Error(m_.lines.place(n),
                  "the line is " + std::to_string(width) + " columns wide" +
                      (m_.lines.kind(n) == LineKind::kText ? ", margin included" : "") +
                      "; the limit is " + std::to_string(kMaxLineWidth));
        }
        // Past the stream's limit only the need is counted.
        if (stream_bytes_ + coded.size() > static_cast<std::size_t>(large::kMaxStreamBytes)) {
            overflow = std::min(overflow, n);
        } else {
            // The line's offset goes into the reserved table at the slot for the next coded line,
            // and its bytes follow in the stream.
            PutNumber(offsets_at + large::kLongSize * lines_coded_++, stream_bytes_,
                      large::kLongSize);
            image_.insert(image_.end(), coded.begin(), coded.end());
        }
        stream_bytes_ += coded.size();
    }
    // Past the large form's text stream the whole need and the last line
    // that fits tell the author where to split the source into volumes.
    if (overflow < lines) {
        std::string fits = "no line fits";
        // With overflow at the third line, the message names the source line of the second line as
        // the last that fits.
        if (overflow > 0)
            fits = "the last line that fits is line " +
                   std::to_string(m_.lines.place(overflow - 1).line);
        Error(m_.lines.place(overflow), "the text stream is full: the whole source needs " +
                                            std::to_string(stream_bytes_) +
                                            " coded bytes; the limit is " +
                                            std::to_string(large::kMaxStreamBytes) + "; " + fits);
    }
}

// Nested sections and links are carried by the large form only.
bool ImageLayout::HasLinkTable() const {
    // A nested section has a level above 1.
    return !m_.links.empty() || std::any_of(m_.sections.begin(), m_.sections.end(),
                                            [](const Section& s) { return s.level > 1; });
}

// Any limit of the standard form passed gives the large form, and so do
// links, subsections and flowing text, which only the large form carries;
// UTF-8 gives the Unicode form.
bool ImageLayout::FitsStandardForm() const {
    // Sections must fit both of the standard header's tables, titles and starts, so the smaller
    // limit counts.
    return !m_.unicode && !HasLinkTable() && m_.flows.empty() &&
           m_.sections.size() <=
               static_cast<std::size_t>(std::min(kMaxSectionTitles, kMaxSectionStarts)) &&
           m_.lines.size() <= static_cast<std::size_t>(kMaxLines) && stream_bytes_ <= kStreamSize;
}

void ImageLayout::PutNumber(std::size_t at, std::uint64_t value, std::size_t width) {
    // Example: value 0x1234 at width 2 puts 0x34, then 0x12.
    for (std::size_t k = 0; k < width; ++k)
        image_[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// A length-prefixed string; the rest of its slot keeps the fill byte.
void ImageLayout::PutSlot(std::size_t at, const std::string& bytes) {
    // The slot's first byte is the string's length, and the string follows it.
    image_[at] = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), image_.begin() + static_cast<std::ptrdiff_t>(at) + 1);
}

void ImageLayout::WriteHeader() {
    image_[offset::kFormat] = 1;
    image_[offset::kLeftMargin] = static_cast<std::uint8_t>(m_.left_margin.value);
    image_[offset::kColourScheme] = static_cast<std::uint8_t>(m_.colour_scheme.value);
    PutSlot(offset::kDocTitle, m_.doc_title.bytes);
    image_[offset::kTitlePageCount] = static_cast<std::uint8_t>(m_.title_page.size());
    for (std::size_t i = 0; i < m_.title_page.size(); ++i)
        PutSlot(offset::kTitlePageLines + (kTitlePageLineLength + 1) * i, m_.title_page[i].bytes);
    image_[offset::kMenuStyle] = static_cast<std::uint8_t>(m_.menu_style.value);
    image_[offset::kSectionCount] = static_cast<std::uint8_t>(m_.sections.size());
    // Each section has both a title and a start, so both counts are the section count.
    image_[offset::kSectionStartCount] = static_cast<std::uint8_t>(m_.sections.size());
    for (std::size_t i = 0; i < m_.sections.size(); ++i) {
        PutSlot(offset::kSectionTitles + (kSectionTitleLength + 1) * i, m_.sections[i].title.bytes);
        PutNumber(offset::kSectionStarts + 2 * i,
                  static_cast<std::uint64_t>(m_.sections[i].first_line), 2);
    }
    const int line_count = static_cast<int>(m_.lines.size());
    PutNumber(offset::kLineCountCopy, static_cast<std::uint64_t>(line_count), 2);
    // The bytes from kReserved up to the line count are zeroed rather than left at the fill byte.
    std::fill_n(image_.begin() + offset::kReserved, offset::kLineCount - offset::kReserved, 0);
    PutNumber(offset::kLineCount, static_cast<std::uint64_t>(line_count), 2);
    image_[offset::kPhraseCoding] = m_.phrase_coding ? 1 : 0;
    image_[offset::kInfoCount] = static_cast<std::uint8_t>(m_.info.size());
    for (std::size_t i = 0; i < m_.info.size(); ++i)
        PutSlot(offset::kInfoLines + (kInfoLineLength + 1) * i, m_.info[i].bytes);
    image_[offset::kOutputPermission] = static_cast<std::uint8_t>(m_.output_permission);
}

// The lines one after the other, each offset in the line table; behind the
// last line the stream is filled with spaces.
void ImageLayout::WriteStream(const std::vector<std::uint8_t>& coded) {
    const std::size_t offsets_at = LineOffsetsAt();
    for (std::size_t n = 0; n < lines_coded_; ++n) {
        // The offsets are read from the large table in the coded buffer, and only their low two
        // bytes are kept. This stands because FitsStandardForm held the stream within kStreamSize.
        const std::uint8_t* in = coded.data() + offsets_at + large::kLongSize * n;
        PutNumber(offset::kLineOffsets + 2 * n, in[0] | in[1] << 8, 2);
    }
    // The stream moves from behind the large form's reserved room to just behind the standard
    // header.
    std::copy(coded.begin() + static_cast<std::ptrdiff_t>(stream_at_), coded.end(),
              image_.begin() + static_cast<std::ptrdiff_t>(kHeaderSize));
    std::fill(image_.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + stream_bytes_),
              image_.end(), ' ');
}

// The large form, or the Unicode form laid out alike: the same fields, 32-bit
// counts and offsets, the tables as long as their counts and the stream as
// long as its lines, which are in place already.
void ImageLayout::WriteLargeImage() {
    // Here lines_coded_ equals the line count, since an overflow would have stopped Build from
    // getting this far.
    const std::size_t sections = m_.sections.size(), lines = lines_coded_;
    const large::Layout& at = Layout();
    std::copy_n(m_.unicode ? unicode::kMark : large::kMark, large::kMarkSize, image_.begin());
    image_[at.leftMargin] = static_cast<std::uint8_t>(m_.left_margin.value);
    image_[at.colourScheme] = static_cast<std::uint8_t>(m_.colour_scheme.value);
    PutSlot(at.docTitle, m_.doc_title.bytes);
    image_[at.titlePageCount] = static_cast<std::uint8_t>(m_.title_page.size());
    for (std::size_t i = 0; i < m_.title_page.size(); ++i)
        PutSlot(at.titlePageLines + (at.room.titlePageLine + 1) * i, m_.title_page[i].bytes);
    image_[at.menuStyle] = static_cast<std::uint8_t>(m_.menu_style.value);
    image_[at.phraseCoding] = m_.phrase_coding ? 1 : 0;
    image_[at.infoCount] = static_cast<std::uint8_t>(m_.info.size());
    for (std::size_t i = 0; i < m_.info.size(); ++i)
        PutSlot(at.infoLines + (at.room.infoLine + 1) * i, m_.info[i].bytes);
    image_[at.outputPermission] = static_cast<std::uint8_t>(m_.output_permission);
    PutNumber(at.sectionCount, sections, large::kLongSize);
    PutNumber(at.sectionStartCount, sections, large::kLongSize);
    PutNumber(at.lineCount, lines, large::kLongSize);
    PutNumber(at.streamSize, stream_bytes_, large::kLongSize);
    // The first-line table follows all the title slots, and the line offsets (LineOffsetsAt)
    // follow it.
    const std::size_t starts = at.tables + (at.room.sectionTitle + 1) * sections;
    for (std::size_t i = 0; i < sections; ++i) {
        PutSlot(at.tables + (at.room.sectionTitle + 1) * i, m_.sections[i].title.bytes);
        PutNumber(starts + large::kLongSize * i,
                  static_cast<std::uint64_t>(m_.sections[i].first_line), large::kLongSize);
    }
    // Whether a line is a program link is known here, where the reader would
    // have to walk the whole manuscript to learn it.
    image_[at.programLinks] = HasLinkLine() ? large::kSomeLinks : large::kNoLinks;
    if (HasLinkTable()) WriteLinkTable();
    if (!m_.flows.empty()) WriteFlowTable();
}

void ImageLayout::WriteLinkTable() {
    const bool nested = std::any_of(m_.sections.begin(), m_.sections.end(),
                                    [](const Section& s) { return s.level > 1; });
    // Levels are stored only when some section is nested. Otherwise their count is 0 and the table
    // holds none.
    const std::size_t levels = nested ? m_.sections.size() : 0;
    std::vector<std::uint8_t> addresses;
    const std::size_t at = image_.size();
    // The fixed part, the levels and the entries are sized now. The address area is appended at
    // the end, once its size is known.
    image_.resize(at + large::kLevels + levels + large::kLinkEntrySize * m_.links.size());
    std::copy_n(large::kLinkTableMark, large::kLinkTableMarkSize, image_.begin() + at);
    PutNumber(at + large::kLevelCount, levels, large::kLongSize);
    PutNumber(at + large::kLinkCount, m_.links.size(), large::kLongSize);
    for (std::size_t i = 0; i < levels; ++i)
        image_[at + large::kLevels + i] = static_cast<std::uint8_t>(m_.sections[i].level);
    std::size_t entry = at + large::kLevels + levels;
    for (const Link& link : m_.links) {
        std::uint64_t target = static_cast<std::uint64_t>(link.section);
        if (link.section == 0) {
            // A web link's target is kAddressTarget plus the offset of its length prefix. Example:
            // a first address of 10 bytes gets kAddressTarget, and the next gets kAddressTarget +
            // 12.
            target = large::kAddressTarget + addresses.size();
            addresses.push_back(static_cast<std::uint8_t>(link.target.size()));
            addresses.push_back(static_cast<std::uint8_t>(link.target.size() >> 8));
            addresses.insert(addresses.end(), link.target.begin(), link.target.end());
        }
        // Entry layout: the line (stored as link.line + 1) in 4 bytes at 0, the place at 4, the
        // length at 6 and the target at 8.
        PutNumber(entry, link.line + 1, large::kLongSize);
        PutNumber(entry + 4, static_cast<std::uint64_t>(link.place), 2);
        PutNumber(entry + 6, static_cast<std::uint64_t>(link.length), 2);
        PutNumber(entry + 8, target, large::kLongSize);
        entry += large::kLinkEntrySize;
    }
    PutNumber(at + large::kAddressBytes, addresses.size(), large::kLongSize);
    image_.insert(image_.end(), addresses.begin(), addresses.end());
}

void ImageLayout::WriteFlowTable() {
    std::size_t at = image_.size();
    // The table is sized for its count before its entries are written in place.
    image_.resize(at + large::FlowTableSize(m_.flows.size()));
    std::copy_n(large::kFlowTableMark, large::kFlowTableMarkSize, image_.begin() + at);
    PutNumber(at + large::kFlowCount, m_.flows.size(), large::kLongSize);
    at += large::kFlows;
    for (const Flow& flow : m_.flows) {
        PutNumber(at, static_cast<std::uint64_t>(flow.first_line), large::kLongSize);
        PutNumber(at + 4, static_cast<std::uint64_t>(flow.lines), large::kLongSize);
        // The hang is kept in one byte.
        image_[at + 8] = static_cast<std::uint8_t>(flow.hang);
        at += large::kFlowEntrySize;
    }
}

// Asked of the image as the reader asks it, on the lines that may be links.
bool ImageLayout::HasLinkLine() const {
    // Reads the image as it stands in memory, so only what is already written is seen.
    const ManuscriptImage image(image_.data(), image_.size());
    LineDecoder decoder(image);
    return std::any_of(link_candidates_.begin(), link_candidates_.end(),
                       [&](LineNumber n) { return launch::IsLinkLine(decoder, n); });
}

bool ImageLayout::Build() {
    // Success means that no error was added by this Build, whatever the list held before.
    const std::size_t errors_before = errors_.size();
    CheckHeader();
    CheckSections();
    CheckLinks();
    // A source with too many lines was reported by CheckSections and is not coded.
    if (m_.lines.size() <= static_cast<std::size_t>(large::kMaxLines)) {
        // The coded lines are held whole before the image is laid out; a
        // source beyond the memory the bind can have stops at the line where
        // it ran out.
        bool coded = false;
        try {
            CodeLines();
            coded = true;
            if (errors_.size() == errors_before && FitsStandardForm()) {
                // A fresh standard-size image takes image_'s place, and the coded large buffer
                // moves to `stream` to be copied from.
                std::vector<std::uint8_t> stream(kImageSize, kUnusedFill);
                stream.swap(image_);
                WriteHeader();
                WriteStream(stream);
            } else if (errors_.size() == errors_before) {
                WriteLargeImage();
            }
        } catch (const std::bad_alloc&) {
            // Once coding has finished, the failure belongs to writing, so the last line is named.
            // Otherwise the line being coded is named. Past the end, the file itself is named.
            const std::size_t at = coded ? m_.lines.size() - 1 : lines_coded_;
            image_.clear();
            image_.shrink_to_fit();
            Error(at < m_.lines.size() ? m_.lines.place(at) : Place{m_.file, 0, 0},
                  "out of memory: the manuscript needs more memory than tome-bind can have "
                  "(coded so far: " +
                      std::to_string(stream_bytes_) + " bytes)");
        }
    }
    // Any new error, from a check, the stream or memory, leaves no partial image behind.
    if (errors_.size() != errors_before) {
        image_.clear();
        image_.shrink_to_fit();
    }
    return errors_.size() == errors_before;
}

}  // namespace

// One layout per call: ImageLayout keeps its state for a single Build.
bool BuildImage(const Manuscript& manuscript, std::vector<std::uint8_t>& image,
                Diagnostics& errors) {
    ImageLayout layout(manuscript, image, errors);
    return layout.Build();
}

}  // namespace tome::writer
