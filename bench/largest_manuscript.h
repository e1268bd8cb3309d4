// The largest legal manuscript for the figures: prose lines (tildes, braces
// and a leading @ made harmless) and empty lines whose coded text fills the
// stream exactly, with a chosen last line.
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "viewer/image.h"
#include "writer/coding/phrase_coder.h"

namespace tome::bench {

// A filler that no phrase covers: one stream byte per character.
constexpr char kFiller = 'z';
constexpr std::size_t kMaxFiller = 70;

inline std::vector<std::string> ReadProse(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A text line cannot show a tilde; braces and a leading @ are source syntax.
        std::replace(line.begin(), line.end(), '~', '-');
        std::erase(line, '{');
        std::erase(line, '}');
        if (!line.empty() && line[0] == '@') line[0] = '-';
        // ASCII lines only, so that their coded size is known before binding.
        if (std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' || c == '\t'; }))
            lines.push_back(line);
    }
    return lines;
}

inline std::size_t CodedSize(const std::string& line) {
    return writer::CodeTextLine(line, true).size() + 1;
}

// 16800 lines whose coded text fills the 64512-byte stream exactly: prose
// lines while they fit with room left for the rest, empty lines (one byte
// each) after, fillers in some of them for the last few bytes, and the line
// with the text to find at the end.
inline std::vector<std::string> LargestManuscript(const std::vector<std::string>& prose,
                                                  const std::string& last_line) {
    std::vector<std::string> lines;
    const std::size_t last_cost = CodedSize(last_line);
    std::size_t used = 0;
    for (std::size_t i = 0; lines.size() + 1 < static_cast<std::size_t>(viewer::kMaxLines); ++i) {
        std::string line = prose[i % prose.size()];
        const std::size_t rest = viewer::kMaxLines - lines.size() - 2;  // empty lines still to come
        if (used + CodedSize(line) + rest + last_cost > viewer::kStreamSize) line.clear();
        used += CodedSize(line);
        lines.push_back(line);
    }
    std::size_t slack = viewer::kStreamSize - used - last_cost;
    for (std::size_t i = lines.size(); slack > 0 && i-- > 0;) {
        if (!lines[i].empty()) continue;
        const std::size_t n = std::min(slack, kMaxFiller);
        lines[i].assign(n, kFiller);
        slack -= n;
    }
    lines.push_back(last_line);
    return lines;
}

inline std::string Source(const std::vector<std::string>& lines, std::size_t lines_per_section) {
    std::string source = "@title The largest manuscript\n@menu 1\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i % lines_per_section == 0)
            source += "@section Part " + std::to_string(i / lines_per_section + 1) + "\n";
        source += lines[i] + "\n";
    }
    return source;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace tome::bench
