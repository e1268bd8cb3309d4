// The writer's figures: how well phrase coding packs English prose that the
// phrase table was not derived from (optimal against greedy parsing, and in
// the Unicode form), how long tome-bind takes to bind the largest manuscript
// the standard form holds, and a megabyte of text in four scripts.
//
//   tome-bench-writer [PROSE]
//
// PROSE defaults to bench/prose/xz-utils-docs.txt of the source tree. The
// program carries an empty manuscript block, so it serves as the reader that
// tome-bind copies.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_scripts.h"
#include "viewer/embedded_image.h"
#include "viewer/image.h"
#include "viewer/line_decode.h"
#include "writer/bind/bind_command.h"
#include "writer/coding/image_writer.h"
#include "writer/coding/phrase_coder.h"
#include "writer/source/source_parser.h"

namespace {

using namespace tome;
using bench::InScript;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 15;

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Coded stream bytes of a line as tome-bind codes it, with the greedy parse
// in place of the optimal one when `greedy` is set, in the Unicode form when
// `unicode` is; the line end included.
std::size_t CodedSize(const std::string& line, bool greedy, bool unicode = false) {
    std::string coded = writer::CodeTextLine(line, true, unicode);
    coded += static_cast<char>(viewer::kLineEnd);
    const bool raw =
        viewer::LineWalk(reinterpret_cast<const std::uint8_t*>(coded.data()), true).IsRaw();
    if (greedy && !raw) return writer::GreedyPhraseCoding(line).size() + 1;
    return coded.size();
}

void ReportCodingRatio(const std::string& path, const std::vector<std::string>& prose) {
    std::size_t plain = 0, optimal = 0, greedy = 0, unicode = 0;
    for (const std::string& line : prose) {
        plain += line.size() + 1;
        optimal += CodedSize(line, false);
        greedy += CodedSize(line, true);
        unicode += CodedSize(line, false, true);
    }
    std::printf("coding ratio: coded stream bytes / plain text bytes, line ends included\n");
    std::printf("  text            %s (%zu lines, %zu bytes)\n", path.c_str(), prose.size(), plain);
    std::printf("  optimal parse   %.3f  (%zu bytes)\n", double(optimal) / plain, optimal);
    std::printf("  greedy parse    %.3f  (%zu bytes, %+.1f%% against optimal)\n",
                double(greedy) / plain, greedy, 100.0 * (double(greedy) / optimal - 1));
    std::printf("  Unicode form    %.3f  (%zu bytes)\n", double(unicode) / plain, unicode);
}

// The source of a prose line: braces doubled, tildes (which a text line
// cannot show) as hyphens, and a leading @ doubled.
std::string SourceLine(std::string line) {
    std::replace(line.begin(), line.end(), '~', '-');
    std::string source = !line.empty() && line[0] == '@' ? "@" : "";
    for (char c : line) source += c == '{' ? "{{" : std::string(1, c);
    return source;
}

// 16800 lines in 56 sections whose coded text fills the stream: prose lines,
// with empty lines (one byte each) keeping room for the rest of the 16800.
std::string LargestManuscript(const std::vector<std::string>& prose, std::size_t& stream_bytes) {
    std::string source = "@title The largest manuscript\n";
    stream_bytes = 0;
    int lines = 0;
    for (std::size_t i = 0; lines < viewer::kMaxLines; ++i) {
        std::string line = prose[i % prose.size()];
        const std::size_t room_for_empty = static_cast<std::size_t>(viewer::kMaxLines - lines - 1);
        const std::size_t cost = CodedSize(line, false);
        if (stream_bytes + cost + room_for_empty > viewer::kStreamSize) line.clear();
        if (lines % 300 == 0) source += "@section Part " + std::to_string(lines / 300 + 1) + "\n";
        source += SourceLine(line) + "\n";
        stream_bytes += line.empty() ? 1 : cost;
        ++lines;
    }
    return source;
}

double MedianMilliseconds(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template <typename Work>
double Time(Work work) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return MedianMilliseconds(times);
}

// A megabyte of source in four scripts, line by line in turn, a section of
// 300 lines titled in the script of its first line.
std::string MixedScriptSource(const std::vector<std::string>& prose) {
    constexpr std::size_t kSize = 1 << 20;
    std::string source = "@title " + InScript("mixed scripts", 1) + "\n";
    for (std::size_t i = 0; source.size() < kSize; ++i) {
        const int script = static_cast<int>(i % 4);
        if (i % 300 == 0)
            source += "@section " + InScript("part " + std::to_string(i / 300 + 1), script) + "\n";
        std::string line = prose[i % prose.size()];
        std::replace(line.begin(), line.end(), '~', '-');
        if (!line.empty() && line[0] == '@') source += '@';
        source += InScript(line, script);
        source += '\n';
    }
    return source;
}

// The median of whole tome-bind runs that bind `source`, written under `name`.
double BindMilliseconds(const std::string& source, const std::string& name, int& failed) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tome-bench-writer";
    std::filesystem::create_directories(dir);
    const std::string source_path = (dir / name).string();
    std::ofstream(source_path, std::ios::binary) << source;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string out = (dir / "bound").string();
    std::vector<std::string> args = {"tome-bind", source_path, "-o", out, "--reader", self};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    const double ms = Time([&] { failed |= writer::RunBindCommand(6, argv.data()); });
    std::filesystem::remove_all(dir);
    return ms;
}

int ReportMixedScriptBind(const std::vector<std::string>& prose) {
    const std::string source = MixedScriptSource(prose);
    int failed = 0;
    const double bind_ms = BindMilliseconds(source, "mixed.txt", failed);
    if (failed) return 1;
    std::printf("binding a megabyte in Latin, Cyrillic, Greek and CJK (%zu bytes of source)\n",
                source.size());
    std::printf("  whole tome-bind run      %.1f ms  (median of %d)\n", bind_ms, kRuns);
    return 0;
}

int ReportBindTime(const std::vector<std::string>& prose) {
    std::size_t stream_bytes = 0;
    const std::string source = LargestManuscript(prose, stream_bytes);
    const std::string source_path = "largest.txt";

    writer::Manuscript manuscript;
    writer::Diagnostics errors;
    std::vector<std::uint8_t> image;
    if (!writer::ParseSource(source, source_path, manuscript, errors) ||
        !writer::BuildImage(manuscript, image, errors)) {
        std::fprintf(stderr, "%s\n", writer::FormatDiagnostic(errors.kept()[0]).c_str());
        return 1;
    }
    const double code_ms = Time([&] {
        writer::Manuscript m;
        writer::Diagnostics e;
        std::vector<std::uint8_t> i;
        writer::ParseSource(source, source_path, m, e);
        writer::BuildImage(m, i, e);
    });

    int failed = 0;
    const double bind_ms = BindMilliseconds(source, source_path, failed);
    if (failed) return 1;

    std::printf(
        "binding the largest legal manuscript (%d lines, %zu of %zu stream bytes, %zu "
        "bytes of source)\n",
        viewer::kMaxLines, stream_bytes, viewer::kStreamSize, source.size());
    std::printf("  parse, check and code    %.1f ms  (median of %d)\n", code_ms, kRuns);
    std::printf(
        "  whole tome-bind run      %.1f ms  (median of %d; reads the source and the "
        "reader, writes the copy)\n",
        bind_ms, kRuns);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Keep the block in this program, so that it can be the reader to copy.
    if (!viewer::ImageIsEmpty(viewer::EmbeddedImage())) return 1;
    const std::string path = argc > 1 ? argv[1] : TOME_BENCH_PROSE;
    const std::vector<std::string> prose = ReadLines(path);
    if (prose.empty()) {
        std::fprintf(stderr, "tome-bench-writer: cannot read %s\n", path.c_str());
        return 1;
    }
    ReportCodingRatio(path, prose);
    if (int failed = ReportBindTime(prose); failed != 0) return failed;
    return ReportMixedScriptBind(prose);
}
