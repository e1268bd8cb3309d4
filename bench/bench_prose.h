// What the reader benchmarks share: the held-out prose as screen lines, and
// the figures taken from a running program.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace tome::bench {

// The held-out prose (TOME_BENCH_PROSE) as plain lines: ASCII, tabs
// expanded, folded at `width`, without the characters the source format or
// the reader give a meaning.
inline std::vector<std::string> ProseLines(std::size_t width) {
    std::ifstream in(TOME_BENCH_PROSE);
    std::vector<std::string> lines;
    std::string raw;
    while (std::getline(in, raw)) {
        std::string line;
        for (unsigned char ch : raw) {
            if (ch == '\t')
                line.append(8 - line.size() % 8, ' ');
            else if (ch >= 32 && ch < 127 && ch != '{' && ch != '~')
                line += static_cast<char>(ch);
            else if (ch >= 0xC0 || ch < 0x80)
                line += '?';  // one mark per character, not per UTF-8 byte
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        do {
            std::string piece = line.substr(0, width);
            while (!piece.empty() && piece.back() == ' ') piece.pop_back();
            lines.push_back(piece);
            line.erase(0, std::min(width, line.size()));
        } while (!line.empty());
    }
    return lines;
}

inline double PeakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6));
    return 0;
}

// The CPU time the process has run, from its scheduler figures.
inline double CpuMilliseconds(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double nanoseconds = 0;
    return schedstat >> nanoseconds ? nanoseconds / 1e6 : 0;
}

inline double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace tome::bench
