// The four attributes of the text view and the colour schemes that set them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/video.h"
#include "platform/services.h"
#include "viewer/image.h"

namespace tome::viewer {

constexpr int kColourSchemeCount = kMaxColourScheme + 1;

// The text attributes of a colour scheme, for a writer that colours block
// lines to sit with the text; a number above the last gives the last.
struct TextAttrs {
    std::uint8_t normal, highlight;
};
TextAttrs SchemeTextAttrs(std::uint8_t scheme);

// What the reader says to a single command-line argument that is no colour
// number (the valid range), or nothing when the arguments are sound.
std::string ColourArgumentMessage(const std::vector<std::string>& arguments);

class Colours {
  public:
    Colours(console::Video& video, ManuscriptImage& image) : video_(video), image_(image) {}

    // Sets NormalAttr, HighlightAttr and BarAttr from the scheme table; a
    // number above the last scheme gives the last scheme.
    void ApplyColourScheme(std::uint8_t scheme);
    // MessageAttr from the manuscript's colourScheme (colour screens).
    void SetMessageAttr();
    // The start-up choice: the manuscript's scheme (scheme 0 on a monochrome
    // screen), overridden by a single command-line number. A bad number
    // prints the valid range and ends the program with exit code 0.
    void ChooseStartColours(platform::CommandLine& command_line, platform::ExitChain& exit);

    std::uint8_t NormalAttr = 0x07;
    std::uint8_t HighlightAttr = 0x0E;
    std::uint8_t BarAttr = 0x70;
    std::uint8_t MessageAttr = 0x1F;
    // The words of a link: a colour of their own on the text's background,
    // underlined on a monochrome screen.
    std::uint8_t LinkAttr = 0x0B;

  private:
    console::Video& video_;
    ManuscriptImage& image_;
};

}  // namespace tome::viewer
