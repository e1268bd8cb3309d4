/*
 * Takes the deep-link options out of the command line and checks them against a manual.
 * TakeOptionValue removes one option with its value; TakeDeepLink runs it for --section and
 * --search, parses +N itself and leaves every other argument where it stood. ResolveDeepLink then
 * turns the link into a StartPlace. Each reports a problem as a message, with the empty string
 * meaning none, so the link and the place are to be used only when that message is empty.
 */
#include "reader/deep_link.h"

#include <charconv>
#include <string_view>

#include "viewer/section_names.h"

namespace tome::reader {

namespace {

constexpr std::string_view kSectionOption = "--section", kSearchOption = "--search";

// "   3  installing  Installing" for each of the sections, the numbers
// right-aligned.
std::string ChoicesText(const viewer::ManuscriptImage& image, const std::vector<int>& sections) {
    const std::vector<std::string> anchors = viewer::SectionAnchors(image);
    // The number column is as wide as the last number's digits plus two. With sections {3, 12} the
    // width is 2, so 3 gets three spaces before it and 12 gets two. Section numbers count from 1,
    // hence the anchor at i - 1.
    const std::size_t width = std::to_string(sections.back()).size();
    std::string text;
    for (const int i : sections) {
        const std::string number = std::to_string(i);
        text += std::string(2 + width - number.size(), ' ') + number + "  " +
                anchors[static_cast<std::size_t>(i - 1)] + "  " + viewer::TitleText(image, i) +
                "\n";
    }
    return text;
}

}  // namespace

bool TakeOptionValue(std::vector<std::string>& arguments, std::size_t& i, std::string_view option,
                     std::string& value, std::string& problem) {
    const std::string& argument = arguments[i];
    if (argument.size() > option.size() && argument.starts_with(option) &&
        argument[option.size()] == '=') {
        value = argument.substr(option.size() + 1);
    } else if (argument == option) {
        // A bare option at the end reports its problem without taking anything out, and the
        // caller's loop stops on it.
        if (i + 1 == arguments.size()) {
            problem = std::string(option) + " needs a value";
            return true;
        }
        value = arguments[i + 1];
        // The option goes first, then the value that slid into place i. The index i itself never
        // moves, so the caller looks next at whatever followed.
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
        return false;
    }
    if (value.empty()) problem = std::string(option) + " needs a value";
    arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

std::string TakeDeepLink(std::vector<std::string>& arguments, DeepLink& link) {
    std::string problem;
    for (std::size_t i = 0; i < arguments.size() && problem.empty();) {
        if (TakeOptionValue(arguments, i, kSectionOption, link.section, problem) ||
            TakeOptionValue(arguments, i, kSearchOption, link.search, problem))
            continue;
        const std::string& argument = arguments[i];
        if (!argument.starts_with('+')) {
            ++i;
            continue;
        }
        const char* end = argument.data() + argument.size();
        const auto [stop, error] = std::from_chars(argument.data() + 1, end, link.line);
        // Everything after + must be the number, so "+", "+0", "+-3", "+12a" and an overflowing
        // value all fail.
        if (error != std::errc() || stop != end || link.line < 1)
            return argument + " is no line number: +N opens the manual at line N";
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return problem;
}

std::string ResolveDeepLink(const DeepLink& link, const viewer::ManuscriptImage& image,
                            StartPlace& place) {
    if (!link.section.empty()) {
        const viewer::SectionMatch match = viewer::FindSection(image, link.section);
        if (match.section == 0) {
            if (viewer::NamedSections(image) == 0) return "this manual has no sections";
            return (match.several ? "\"" + link.section + "\" begins more than one section:\n"
                                  : "no section \"" + link.section + "\"; the sections are:\n") +
                   ChoicesText(image, match.choices);
        }
        place.section = match.section;
        place.top = image.sectionStarts(match.section);
    }
    if (link.line != 0) {
        const viewer::LineNumber lines = image.lineCount();
        if (link.line > static_cast<long long>(lines))
            return "no line " + std::to_string(link.line) + ": the manual has lines 1 to " +
                   std::to_string(lines);
        place.top = static_cast<viewer::LineNumber>(link.line);
    }
    place.search = link.search;
    return {};
}

}  // namespace tome::reader
