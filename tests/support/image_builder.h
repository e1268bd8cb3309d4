// Builds manuscript images for tests, line by line from coded bytes, with
// every header field settable. Unused slots are filled as the format asks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/image.h"

namespace tome::testing {

class ImageBuilder {
  public:
    ImageBuilder();

    // A coded line without its end byte (13 is appended).
    ImageBuilder& Line(std::string_view coded);
    // count plain lines "Line 1", "Line 2", ... numbered from the current count.
    ImageBuilder& Lines(int count);
    // A section titled `title` that starts at the next line added.
    ImageBuilder& Section(std::string_view title);
    ImageBuilder& Title(std::string_view doc_title);
    ImageBuilder& TitlePage(std::string_view line);
    ImageBuilder& Info(std::string_view line);
    ImageBuilder& Margin(std::uint8_t left_margin);
    ImageBuilder& Scheme(std::uint8_t colour_scheme);
    ImageBuilder& Style(std::uint8_t menu_style);
    ImageBuilder& Phrases(bool on);
    ImageBuilder& Permission(std::uint8_t output_permission);
    // The large form instead of the standard one, whatever the counts.
    ImageBuilder& Large(bool on = true);
    // A link on line `line` (from 1) to section `section`, over `length`
    // characters of its text from `place`; links go in the order of their
    // lines and places. Links make the image large.
    ImageBuilder& Link(int line, int place, int length, int section);
    // A paragraph of flowing text: lines first..first+lines-1 (from 1),
    // hanging by `hang` columns; in line order. It makes the image large.
    ImageBuilder& Flow(int first, int lines, int hang = 0);
    // The sections' levels, one for each section; they make the image large.
    ImageBuilder& Levels(std::vector<int> levels);
    // The Unicode form: the large form's layout with slots of four bytes a
    // column, strings and runs in UTF-8.
    ImageBuilder& Unicode(bool on = true);

    int LineCount() const { return static_cast<int>(lines_.size()); }

    // The image: kImageSize bytes, or as many as the large or Unicode form
    // takes.
    std::vector<std::uint8_t> Build() const;

  private:
    std::vector<std::uint8_t> BuildLarge() const;
    void AppendLinkTable(std::vector<std::uint8_t>& image) const;
    void AppendFlowTable(std::vector<std::uint8_t>& image) const;

    std::vector<std::string> lines_;
    std::vector<std::string> section_titles_;
    std::vector<int> section_starts_;
    std::string doc_title_ = "Test manuscript";
    std::vector<std::string> title_page_;
    std::vector<std::string> info_;
    std::uint8_t left_margin_ = 0, colour_scheme_ = 0, menu_style_ = 1, phrase_coding_ = 1;
    std::uint8_t output_permission_ = 3;
    bool large_ = false;
    std::vector<std::array<int, 4>> links_;
    std::vector<int> levels_;
    std::vector<std::array<int, 3>> flows_;
    bool unicode_ = false;
};

}  // namespace tome::testing
