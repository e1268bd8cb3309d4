#include "viewer/colours.h"

#include <array>
#include <string>

namespace tome::viewer {

namespace {

struct Scheme {
    std::uint8_t normal, highlight, bar;
};

// Text, highlight and bar attributes of the colour schemes 0 to 18.
constexpr std::array<Scheme, kColourSchemeCount> kSchemes = {{
    {0x07, 0x0E, 0x70}, {0x07, 0x0C, 0x80}, {0x07, 0x0C, 0x40}, {0x07, 0x0E, 0x80},
    {0x07, 0x0F, 0x1E}, {0x0F, 0x0E, 0x4F}, {0x02, 0x03, 0x80}, {0x0E, 0x0F, 0x1F},
    {0x03, 0x0F, 0x90}, {0x03, 0x0F, 0x30}, {0x1F, 0x1E, 0x90}, {0x1F, 0x1E, 0x70},
    {0x1F, 0x1E, 0x30}, {0x1E, 0x1F, 0x70}, {0x1A, 0x1F, 0x90}, {0x9F, 0x9E, 0x70},
    {0x5E, 0x5F, 0x40}, {0x8F, 0x8E, 0x70}, {0x6E, 0x6F, 0x40},
}};

// Schemes whose messages stand in bright white on black rather than on blue.
constexpr std::uint8_t kBlueBarScheme = 4, kYellowTextScheme = 7;

// The colour argument: at most this many characters are read.
constexpr std::size_t kMaxArgumentDigits = 6;

// Reads a decimal number (an optional sign, then digits, nothing else) and
// keeps its low eight bits. False when the text is no such number.
bool ParseColourNumber(std::string_view text, std::uint8_t& number) {
    text = text.substr(0, kMaxArgumentDigits);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    unsigned value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + static_cast<unsigned>(ch - '0');
    }
    if (negative) value = 0u - value;
    number = static_cast<std::uint8_t>(value & 0xFF);
    return true;
}

}  // namespace

TextAttrs SchemeTextAttrs(std::uint8_t scheme) {
    const Scheme& s = kSchemes[scheme > kMaxColourScheme ? kMaxColourScheme : scheme];
    return {s.normal, s.highlight};
}

namespace {

// The first of the bright colours that is neither the text's, the
// highlight's nor the background's.
std::uint8_t LinkAttrOf(std::uint8_t normal, std::uint8_t highlight, bool colour) {
    constexpr std::uint8_t kMonoUnderline = 0x01;
    if (!colour) return kMonoUnderline;
    const int back = normal >> 4;
    for (int fore : {11, 10, 13, 9, 14, 15})
        if (fore != (normal & 15) && fore != (highlight & 15) && fore != back)
            return console::Video::MakeAttr(fore, back);
    return highlight;
}

}  // namespace

void Colours::ApplyColourScheme(std::uint8_t scheme) {
    const Scheme& s = kSchemes[scheme > kMaxColourScheme ? kMaxColourScheme : scheme];
    NormalAttr = s.normal;
    HighlightAttr = s.highlight;
    BarAttr = s.bar;
    LinkAttr = LinkAttrOf(s.normal, s.highlight, video_.IsColourScreen());
}

void Colours::SetMessageAttr() {
    const std::uint8_t scheme = image_.colourScheme();
    const bool on_black = scheme == kBlueBarScheme || scheme == kYellowTextScheme;
    MessageAttr = console::Video::MakeAttr(15, on_black ? 0 : 1);
}

void Colours::ChooseStartColours(platform::CommandLine& command_line, platform::ExitChain& exit) {
    ApplyColourScheme(video_.IsColourScreen() ? image_.colourScheme() : 0);

    if (command_line.Arguments().size() != 1) return;
    if (const std::string message = ColourArgumentMessage(command_line.Arguments());
        !message.empty()) {
        command_line.WriteStdout(message);
        exit.Halt(0);
    }
    std::uint8_t number = 0;
    ParseColourNumber(command_line.Arguments()[0], number);
    ApplyColourScheme(number);
}

std::string ColourArgumentMessage(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) return {};
    std::uint8_t number = 0;
    if (ParseColourNumber(arguments[0], number) && number <= kMaxColourScheme) return {};
    return "\nValid colours 0.." + std::to_string(kMaxColourScheme) + "\n";
}

}  // namespace tome::viewer
