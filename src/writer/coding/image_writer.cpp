#include "writer/coding/image_writer.h"

#include <algorithm>
#include <new>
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
    bool FitsStandardForm() const;

    void PutNumber(std::size_t at, std::uint64_t value, std::size_t width);
    void PutSlot(std::size_t at, const std::string& bytes);
    void WriteHeader();
    void WriteStream();
    void WriteLargeImage();

    const Manuscript& m_;
    std::vector<std::uint8_t>& image_;
    Diagnostics& errors_;
    std::vector<std::string> coded_;  // each line's bytes with its line end
    std::size_t stream_bytes_ = 0;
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
    // Beyond the standard form's sections the large form takes them, up to its
    // own limit.
    if (m_.sections.size() > static_cast<std::size_t>(large::kMaxSections)) {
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
        Error(m_.lines[large::kMaxLines].place, "more than " + std::to_string(large::kMaxLines) +
                                                    " lines; the limit is " +
                                                    std::to_string(large::kMaxLines));
    }
}

void ImageLayout::CodeLines() {
    const int margin = m_.left_margin.value;
    std::size_t& stream_bytes = stream_bytes_;
    const SourceLine* overflow = nullptr;
    std::vector<BlockRun> indented;
    coded_.reserve(m_.lines.size());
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
        const std::int64_t width = LineWidth(reinterpret_cast<const std::uint8_t*>(coded.data()),
                                             m_.phrase_coding, margin);
        if (width > kMaxLineWidth) {
            Error(line.place, "the line is " + std::to_string(width) + " columns wide" +
                                  (line.kind == LineKind::kText ? ", margin included" : "") +
                                  "; the limit is " + std::to_string(kMaxLineWidth));
        }
        stream_bytes += coded.size();
        if (stream_bytes > static_cast<std::size_t>(large::kMaxStreamBytes) && overflow == nullptr)
            overflow = &line;
        coded_.push_back(std::move(coded));
    }
    // Past the large form's text stream the whole need and the last line
    // that fits tell the author where to split the source into volumes.
    if (overflow != nullptr) {
        std::string fits = "no line fits";
        if (overflow != &m_.lines.front())
            fits = "the last line that fits is line " + std::to_string((overflow - 1)->place.line);
        Error(overflow->place, "the text stream is full: the whole source needs " +
                                   std::to_string(stream_bytes) + " coded bytes; the limit is " +
                                   std::to_string(large::kMaxStreamBytes) + "; " + fits);
    }
}

// Any limit of the standard form passed gives the large form.
bool ImageLayout::FitsStandardForm() const {
    return m_.sections.size() <=
               static_cast<std::size_t>(std::min(kMaxSectionTitles, kMaxSectionStarts)) &&
           m_.lines.size() <= static_cast<std::size_t>(kMaxLines) && stream_bytes_ <= kStreamSize;
}

void ImageLayout::PutNumber(std::size_t at, std::uint64_t value, std::size_t width) {
    for (std::size_t k = 0; k < width; ++k)
        image_[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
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
        PutNumber(offset::kSectionStarts + 2 * i,
                  static_cast<std::uint64_t>(m_.sections[i].first_line), 2);
    }
    const int line_count = static_cast<int>(m_.lines.size());
    PutNumber(offset::kLineCountCopy, static_cast<std::uint64_t>(line_count), 2);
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
void ImageLayout::WriteStream() {
    std::size_t at = 0;
    for (std::size_t n = 0; n < coded_.size(); ++n) {
        PutNumber(offset::kLineOffsets + 2 * n, at, 2);
        std::copy(coded_[n].begin(), coded_[n].end(),
                  image_.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + at));
        at += coded_[n].size();
    }
    std::fill(image_.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + at), image_.end(), ' ');
}

// The large form: the same fields, 32-bit counts and offsets, the tables as
// long as their counts and the stream as long as its lines.
void ImageLayout::WriteLargeImage() {
    const std::size_t sections = m_.sections.size(), lines = coded_.size();
    image_.assign(large::ImageSize(sections, sections, lines, stream_bytes_), kUnusedFill);
    std::copy_n(large::kMark, large::kMarkSize, image_.begin());
    image_[large::kLeftMargin] = static_cast<std::uint8_t>(m_.left_margin.value);
    image_[large::kColourScheme] = static_cast<std::uint8_t>(m_.colour_scheme.value);
    PutSlot(large::kDocTitle, m_.doc_title.bytes);
    image_[large::kTitlePageCount] = static_cast<std::uint8_t>(m_.title_page.size());
    for (std::size_t i = 0; i < m_.title_page.size(); ++i)
        PutSlot(large::kTitlePageLines + (kTitlePageLineLength + 1) * i, m_.title_page[i].bytes);
    image_[large::kMenuStyle] = static_cast<std::uint8_t>(m_.menu_style.value);
    image_[large::kPhraseCoding] = m_.phrase_coding ? 1 : 0;
    image_[large::kInfoCount] = static_cast<std::uint8_t>(m_.info.size());
    for (std::size_t i = 0; i < m_.info.size(); ++i)
        PutSlot(large::kInfoLines + (kInfoLineLength + 1) * i, m_.info[i].bytes);
    image_[large::kOutputPermission] = static_cast<std::uint8_t>(m_.output_permission);
    image_[large::kReserved] = 0;
    PutNumber(large::kSectionCount, sections, large::kLongSize);
    PutNumber(large::kSectionStartCount, sections, large::kLongSize);
    PutNumber(large::kLineCount, lines, large::kLongSize);
    PutNumber(large::kStreamSize, stream_bytes_, large::kLongSize);
    const std::size_t starts = large::kTables + (kSectionTitleLength + 1) * sections;
    for (std::size_t i = 0; i < sections; ++i) {
        PutSlot(large::kTables + (kSectionTitleLength + 1) * i, m_.sections[i].title.bytes);
        PutNumber(starts + large::kLongSize * i,
                  static_cast<std::uint64_t>(m_.sections[i].first_line), large::kLongSize);
    }
    const std::size_t offsets = starts + large::kLongSize * sections;
    const std::size_t stream = offsets + large::kLongSize * lines;
    std::size_t at = 0;
    for (std::size_t n = 0; n < lines; ++n) {
        PutNumber(offsets + large::kLongSize * n, at, large::kLongSize);
        std::copy(coded_[n].begin(), coded_[n].end(),
                  image_.begin() + static_cast<std::ptrdiff_t>(stream + at));
        at += coded_[n].size();
    }
}

bool ImageLayout::Build() {
    const std::size_t errors_before = errors_.size();
    CheckHeader();
    CheckSections();
    if (m_.lines.size() <= static_cast<std::size_t>(large::kMaxLines)) {
        // The coded lines are held whole before the image is laid out; a
        // source beyond the memory the bind can have stops at the line where
        // it ran out.
        const SourceLine* line = nullptr;
        try {
            CodeLines();
            if (errors_.size() == errors_before) {
                line = m_.lines.empty() ? nullptr : &m_.lines.back();
                if (FitsStandardForm()) {
                    image_.assign(kImageSize, kUnusedFill);
                    WriteHeader();
                    WriteStream();
                } else {
                    WriteLargeImage();
                }
            }
        } catch (const std::bad_alloc&) {
            if (line == nullptr && coded_.size() < m_.lines.size()) line = &m_.lines[coded_.size()];
            coded_.clear();
            coded_.shrink_to_fit();
            image_.clear();
            image_.shrink_to_fit();
            Error(line ? line->place : Place{m_.file, 0, 0},
                  "out of memory: the manuscript needs more memory than tome-bind can have "
                  "(coded so far: " +
                      std::to_string(stream_bytes_) + " bytes)");
        }
    }
    return errors_.size() == errors_before;
}

}  // namespace

bool BuildImage(const Manuscript& manuscript, std::vector<std::uint8_t>& image,
                Diagnostics& errors) {
    ImageLayout layout(manuscript, image, errors);
    return layout.Build();
}

}  // namespace tome::writer
