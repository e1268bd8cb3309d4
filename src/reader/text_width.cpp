/*
 * Reads the reading cap first from the environment variable's value, then from each --text-width
 * option. The option, read later, overrides the variable, and of several options the last wins.
 */
#include "reader/text_width.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "reader/deep_link.h"

namespace tome::reader {

namespace {

constexpr std::string_view kTextWidthOption = "--text-width";
// Wider than any terminal: a larger number is taken as the whole width.
constexpr int kWidestCap = 10000;

bool ReadColumns(std::string_view text, int& width) {
    long long columns = 0;
    const char* end = text.data() + text.size();
    // Only whole non-negative decimals pass, so "80x", "" and "-5" fail. A positive value too big
    // for long long becomes 10000, as does any number above 10000.
    const auto [stop, error] = std::from_chars(text.data(), end, columns);
    if (error == std::errc::result_out_of_range && !text.starts_with('-'))
        columns = kWidestCap;
    else if (error != std::errc() || stop != end || columns < 0)
        return false;
    width = static_cast<int>(std::min<long long>(columns, kWidestCap));
    return true;
}

std::string NoColumns(std::string_view source, std::string_view value) {
    return std::string(source) + " \"" + std::string(value) +
           "\" is no number of columns: give 0 (the whole width) or more";
}

}  // namespace

std::string TakeTextWidth(std::vector<std::string>& arguments, const char* variable, int& width) {
    if (variable != nullptr && *variable != '\0' && !ReadColumns(variable, width))
        return NoColumns("TOME_TEXT_WIDTH", variable);
    std::string problem;
    for (std::size_t i = 0; i < arguments.size() && problem.empty();) {
        std::string value;
        if (!TakeOptionValue(arguments, i, kTextWidthOption, value, problem)) {
            ++i;
            continue;
        }
        // A missing value has already set the problem, so there is nothing to read.
        if (problem.empty() && !ReadColumns(value, width))
            problem = NoColumns(kTextWidthOption, value);
    }
    return problem;
}

}  // namespace tome::reader
