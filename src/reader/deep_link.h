// Deep links: the command line's way to open the manual at a section, at a
// line or at the first hit of a text, rather than at its start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "viewer/image.h"

namespace tome::reader {

// As the command line gives it: --section NAME, --search TEXT, +N.
struct DeepLink {
    std::string section;
    std::string search;
    long long line = 0;  // 0: none

    bool Given() const { return !section.empty() || !search.empty() || line != 0; }
};

// Where the manual opens: the line at the top of the text area, then the
// first hit of the text from there on, if there is a text.
struct StartPlace {
    viewer::LineNumber top = 1;
    std::string search;
    int section = 0;  // the section named, if one was
};

// The option's value, from "--option=VALUE" or the next argument, taken
// out of `arguments` with the option; false when arguments[i] is not the
// option, a problem when the value is missing or empty.
bool TakeOptionValue(std::vector<std::string>& arguments, std::size_t& i, std::string_view option,
                     std::string& value, std::string& problem);

// Takes the deep link's options (also as --section=NAME and --search=TEXT)
// out of `arguments` and leaves the rest; a problem when an option lacks its
// value or +N is no line number.
std::string TakeDeepLink(std::vector<std::string>& arguments, DeepLink& link);

// Where the link opens the manual; a problem, with the choices there were,
// when it names no section, names several or a line that is not there.
std::string ResolveDeepLink(const DeepLink& link, const viewer::ManuscriptImage& image,
                            StartPlace& place);

}  // namespace tome::reader
