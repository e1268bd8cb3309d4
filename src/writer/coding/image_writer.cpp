#include "writer/coding/image_writer.h"

#include <algorithm>
#include <string>

#include "viewer/image.h"
#include "viewer/line_decode.h"
#include "writer/coding/block_coder.h"
#include "writer/coding/phrase_coder.h"

namespace tome::writer {

using namespace tome::viewer;

namespace {

constexpr int kMaxMenuStyle = 255;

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
    void CodeLines();

    void PutWord(std::size_t at, int value);
    void PutSlot(std::size_t at, const std::string& bytes);
    void WriteHeader();
    void WriteStream();

    const Manuscript& m_;
    std::vector<std::uint8_t>& image_;
    Diagnostics& errors_;
    std::vector<std::string> coded_;  // each line's bytes with its line end
};

void ImageLayout::CheckText(const Text& text, int limit, const char* what) {
    if (static_cast<int>(text.bytes.size()) > limit) {
        Error(text.place, std::string(what) + " has " + std::to_string(text.bytes.size()) +
                              " characters; the limit is " + std::to_string(limit));
    }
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

void ImageLayout::CheckSections() {
    // Each section title comes with one section start, so the title limit is
    // the one that binds.
    CheckCount(m_.sections, std::min(kMaxSectionTitles, kMaxSectionStarts), "sections",
               [](const Section& s) { return s.title.place; });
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
    CheckCount(m_.lines, kMaxLines, "lines", [](const SourceLine& l) { return l.place; });
}

void ImageLayout::CodeLines() {
    const int margin = m_.left_margin.value;
    std::size_t stream_bytes = 0;
    const SourceLine* overflow = nullptr;
    std::vector<BlockRun> indented;
    for (const SourceLine& line : m_.lines) {
        const std::vector<BlockRun>* runs = &line.runs;
        if (line.margin_blanks && margin > 0) {
            indented.clear();
            AppendCells(indented, 0, ' ', margin);
            for (const BlockRun& run : line.runs) AppendCells(indented, 0, run.ch, run.count);
            runs = &indented;
        }
        std::string coded = line.kind == LineKind::kText
                                ? CodeTextLine(line.text, m_.phrase_coding)
                                : CodeBlockLine(*runs, line.kind == LineKind::kBlockWithAttrs);
        coded += static_cast<char>(kLineEnd);
        const int width = LineWidth(reinterpret_cast<const std::uint8_t*>(coded.data()),
                                    m_.phrase_coding, margin);
        if (width > kMaxLineWidth) {
            Error(line.place, "the line is " + std::to_string(width) + " columns wide" +
                                  (line.kind == LineKind::kText ? ", margin included" : "") +
                                  "; the limit is " + std::to_string(kMaxLineWidth));
        }
        stream_bytes += coded.size();
        if (stream_bytes > kStreamSize && overflow == nullptr) overflow = &line;
        coded_.push_back(std::move(coded));
    }
    // The whole need and the last line that fits tell the author where to
    // split the source into volumes.
    if (overflow != nullptr) {
        std::string fits = "no line fits";
        if (overflow != &m_.lines.front())
            fits = "the last line that fits is line " + std::to_string((overflow - 1)->place.line);
        Error(overflow->place, "the text stream is full: the whole source needs " +
                                   std::to_string(stream_bytes) + " coded bytes; the limit is " +
                                   std::to_string(kStreamSize) + "; " + fits);
    }
}

void ImageLayout::PutWord(std::size_t at, int value) {
    image_[at] = static_cast<std::uint8_t>(value & 0xFF);
    image_[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// A length-prefixed string; the rest of its slot keeps the fill byte.
void ImageLayout::PutSlot(std::size_t at, const std::string& bytes) {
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
    image_[offset::kSectionStartCount] = static_cast<std::uint8_t>(m_.sections.size());
    for (std::size_t i = 0; i < m_.sections.size(); ++i) {
        PutSlot(offset::kSectionTitles + (kSectionTitleLength + 1) * i, m_.sections[i].title.bytes);
        PutWord(offset::kSectionStarts + 2 * i, m_.sections[i].first_line);
    }
    const int line_count = static_cast<int>(m_.lines.size());
    PutWord(offset::kLineCountCopy, line_count);
    std::fill_n(image_.begin() + offset::kReserved, offset::kLineCount - offset::kReserved, 0);
    PutWord(offset::kLineCount, line_count);
    image_[offset::kPhraseCoding] = m_.phrase_coding ? 1 : 0;
    image_[offset::kInfoCount] = static_cast<std::uint8_t>(m_.info.size());
    for (std::size_t i = 0; i < m_.info.size(); ++i)
        PutSlot(offset::kInfoLines + (kInfoLineLength + 1) * i, m_.info[i].bytes);
    image_[offset::kOutputPermission] = static_cast<std::uint8_t>(m_.output_permission);
}

// The lines one after the other, each offset in the line table; behind the
// last line the stream is filled with spaces.
void ImageLayout::WriteStream() {
    std::size_t at = 0;
    for (std::size_t n = 0; n < coded_.size(); ++n) {
        PutWord(offset::kLineOffsets + 2 * n, static_cast<int>(at));
        std::copy(coded_[n].begin(), coded_[n].end(),
                  image_.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + at));
        at += coded_[n].size();
    }
    std::fill(image_.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + at), image_.end(), ' ');
}

bool ImageLayout::Build() {
    const std::size_t errors_before = errors_.size();
    CheckHeader();
    CheckSections();
    if (m_.lines.size() <= static_cast<std::size_t>(kMaxLines)) CodeLines();
    if (errors_.size() != errors_before) return false;
    image_.assign(kImageSize, kUnusedFill);
    WriteHeader();
    WriteStream();
    return true;
}

}  // namespace

bool BuildImage(const Manuscript& manuscript, std::vector<std::uint8_t>& image,
                Diagnostics& errors) {
    ImageLayout layout(manuscript, image, errors);
    return layout.Build();
}

}  // namespace tome::writer
