// The search figures: a search of the whole of the largest legal manuscript
// that finds nothing, and one that finds its text on the last line, by the
// reader in a pseudo-terminal beside less searching the same plain text, and
// the reader's scan alone, in process.
//
//   tome-bench-search [PROSE]
//
// PROSE defaults to bench/prose/xz-utils-docs.txt of the source tree. The
// manuscript is bound with the tome-bind and the unbound reader of the build
// directory the program was built in.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/text.h"
#include "harness/terminal_session.h"
#include "largest_manuscript.h"
#include "platform/headless/platform.h"
#include "reader/reader.h"
#include "terminal_timing.h"
#include "viewer/image.h"
#include "viewer/line_decode.h"
#include "writer/coding/image_writer.h"
#include "writer/coding/phrase_coder.h"
#include "writer/source/source_parser.h"

namespace {

using namespace tome;
using namespace tome::bench;
using e2e::SessionOptions;
using e2e::TerminalSession;

// Each terminal figure is the median of these rounds; each round runs one miss and one hit search
// through the pseudo-terminal.
constexpr int kTerminalRounds = 9;
constexpr int kInProcessRounds = 101;
constexpr int kLinesPerSection = 300;
// Found only on the last line; found nowhere.
constexpr const char* kLastLine = "and at the very end the quokka waits";
// The hit text is part of kLastLine, and main stops if any earlier line holds it, so a hit always
// scans from the top down to the last line.
constexpr const char* kHitText = "quokka";
// main stops if any line holds this text in any case, so the miss scans every line and finds
// nothing.
constexpr const char* kMissText = "wombat";

// The reader's scan in process: a repeat search over the whole manuscript
// with nothing found before it, on the headless platform.
struct InProcess {
    double miss_ms, hit_ms;
};

// The bytes are taken by value; the assembled reader keeps a pointer into this copy, which lives
// until the function returns.
InProcess MeasureInProcess(std::vector<std::uint8_t> bytes) {
    platform::HeadlessPlatform host;
    reader::Reader assembled(host.services(), bytes.data());
    viewer::Viewer& reader = assembled.viewer;
    viewer::ManuscriptImage& image = assembled.image;
    search::TextSearch& text_search = assembled.text_search;
    reader.hooks.RunSectionMenu = nullptr;  // the first page at once
    reader.StartViewer();

    auto time = [&](const char* text) {
        std::vector<double> times;
        for (int i = 0; i < kInProcessRounds; ++i) {
            text_search.SetSearch(text, true);
            text_search.SetRange({1, image.lineCount()});
            const Clock::time_point start = Clock::now();
            text_search.RepeatCommand();
            times.push_back(Milliseconds(start, Clock::now()));
        }
        return Median(times);
    };
    InProcess figures;
    // The miss rounds run first: they leave the view where it was, while the hit rounds move it to
    // the last line, which the check below reads.
    figures.miss_ms = time(kMissText);
    figures.hit_ms = time(kHitText);
    // A hit on the last line is expected to put the top of the view ten lines above it. That is
    // the eleventh text row, screen row 12, where the terminal measure looks for it. A wrong place
    // only prints a warning; the figures are still returned.
    if (reader.view.topLine != image.lineCount() - 10) std::fprintf(stderr, "the hit was missed\n");
    return figures;
}

struct Terminal {
    double miss_ms, hit_ms;
};

// RowText gives a 0-based index while CellAt takes a 1-based column, hence the +1. The row counts
// as painted only when the text is there and its first cell has background 3.
bool HitPainted(const TerminalSession& session, int row) {
    const std::size_t at = session.RowText(row).find(kHitText);
    return at != std::string::npos && session.CellAt(static_cast<int>(at) + 1, row).PcBack() == 3;
}

// This opens the section menu, takes its first section with Enter and waits for the status bar
// before any round starts.
Terminal MeasureReader(const std::string& program) {
    SessionOptions options;
    options.program = program;
    TerminalSession session(options);
    Must(session.WaitForRow(25, "Select with arrow keys"), session, "the section menu");
    session.SendKey("Enter");
    Must(session.WaitForRow(25, " L:"), session, "the first page");

    // F, the text, Enter: the scope question waits for the key that starts the scan.
    auto ask = [&](const char* text) {
        session.Send("F");
        Must(session.WaitForRow(25, "Text to find:"), session, "the text prompt");
        session.Send(std::string(text) + "\r");
        Must(session.WaitForRow(25, "<G>lobal or <L>ocal search?"), session, "the scope question");
    };
    std::vector<double> miss, hit;
    for (int i = 0; i < kTerminalRounds; ++i) {
        ask(kMissText);
        // Only the key that answers the scope question is timed, up to the failure message on the
        // status row.
        miss.push_back(TimeKey(session, "g", [&] {
            return session.RowText(25).find("- Global search unsuccessful -") != std::string::npos;
        }));
        // The failure message holds the status row for a while; the next F is sent only once the "
        // L:" status bar is back.
        Must(session.WaitForRow(25, " L:", 5000), session, "the end of the pause");

        ask(kHitText);
        hit.push_back(TimeKey(session, "g", [&] { return HitPainted(session, 12); }));
        // Home brings back the first page, so the next round's searches start at the top again.
        // The wait for row 12 to lose the hit text keeps the next round from seeing the old hit.
        session.SendKey("Home");
        Must(session.WaitFor(
                 [&] { return session.RowText(12).find(kHitText) == std::string::npos; }),
             session, "the first page again");
    }
    session.Send("Q");
    session.WaitForExit();
    return {Median(miss), Median(hit)};
}

Terminal MeasureLess(const std::string& text_file, const std::string& first_line) {
    SessionOptions options;
    options.program = "/usr/bin/less";
    options.args = {text_file};
    // An empty LESS and LESSOPEN and a LESSHISTFILE of "-" keep the user's options, input filter
    // and history file out of less's figures.
    options.env = {{"LESS", ""}, {"LESSOPEN", ""}, {"LESSHISTFILE", "-"}};
    TerminalSession session(options);
    // main passes the first 40 characters of the manuscript's first line.
    Must(session.WaitForRow(1, first_line), session, "less's first page");

    auto ask = [&](const char* text) {
        // "g" takes less to the first line, as Home does for the reader, so every search starts
        // from the top.
        session.Send("g");
        Must(session.WaitForRow(1, first_line), session, "less's first page");
        session.Send(std::string("/") + text);
        // The typed pattern must show on the prompt row before the Enter that starts the search is
        // timed.
        Must(session.WaitForRow(25, std::string("/") + text), session, "less's search prompt");
    };
    std::vector<double> miss, hit;
    for (int i = 0; i < kTerminalRounds; ++i) {
        ask(kMissText);
        miss.push_back(TimeKey(session, "\r", [&] {
            return session.RowText(25).find("Pattern not found") != std::string::npos;
        }));
        ask(kHitText);
        hit.push_back(TimeKey(session, "\r", [&] {
            // Rows 1 to 24 hold text in less; the hit counts once any of them shows the text.
            for (int row = 1; row < 25; ++row)
                if (session.RowText(row).find(kHitText) != std::string::npos) return true;
            return false;
        }));
    }
    session.Send("q");
    session.WaitForExit();
    return {Median(miss), Median(hit)};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string prose_path = argc > 1 ? argv[1] : TOME_BENCH_PROSE;
    const std::vector<std::string> lines = LargestManuscript(ReadProse(prose_path), kLastLine);

    writer::Manuscript manuscript;
    writer::Diagnostics errors;
    std::vector<std::uint8_t> bytes;
    // When parsing or building fails, only the first kept diagnostic is printed.
    if (!writer::ParseSource(Source(lines, kLinesPerSection), "largest.txt", manuscript, errors) ||
        !writer::BuildImage(manuscript, bytes, errors)) {
        std::fprintf(stderr, "%s\n", writer::FormatDiagnostic(errors.kept()[0]).c_str());
        return 1;
    }

    // The plain text as the search sees it, for less; the texts to find are
    // checked to be where they should be.
    viewer::ManuscriptImage image(bytes.data());
    viewer::LineDecoder decoder(image);
    const int count = image.lineCount();
    // This is the part of the stream in use: where the last line starts, plus the coded size of
    // its text, printed beside viewer::kStreamSize.
    const std::size_t stream_used = image.lineOffsets(count) + CodedSize(kLastLine);
    std::string plain, first_line;
    for (int n = 1; n <= count; ++n) {
        const std::string text = decoder.LineText(n, false);
        if (n == 1) first_line = text;
        const std::string upper = console::UpperCase(text);
        // Both sides are upper-cased, so a line holding the text in any case fails. FindText's
        // result above 0 counts as found. The hit text may appear only on line count.
        if (console::FindText(console::UpperCase(kMissText), upper) > 0 ||
            (n < count && console::FindText(console::UpperCase(kHitText), upper) > 0)) {
            std::fprintf(stderr, "line %d holds a text the figures need absent\n", n);
            return 1;
        }
        // Each line is written as the search decodes it, one per line, so less searches the same
        // text.
        plain += text + "\n";
    }

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tome-bench-search-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string image_path = (dir / "largest.img").string();
    const std::string text_path = (dir / "largest.txt").string();
    const std::string reader_path = (dir / "largest").string();
    std::ofstream(image_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::ofstream(text_path, std::ios::binary) << plain;
    const std::string bind = e2e::BuildPath("tome-bind") + " --image " + image_path + " -o " +
                             reader_path + " --reader " + e2e::BuildPath("reader/tome-unbound");
    // A failed bind stops the program before any measuring, and the temporary directory is left in
    // place.
    if (std::system(bind.c_str()) != 0) return 1;

    // The directory is removed only after all three measures, since the bound reader and less's
    // text file live in it.
    const InProcess scan = MeasureInProcess(bytes);
    const Terminal ours = MeasureReader(reader_path);
    const Terminal less = MeasureLess(text_path, first_line.substr(0, 40));
    std::filesystem::remove_all(dir);

    std::printf(
        "search over the largest manuscript: %d lines, %zu of %zu stream bytes, "
        "phrase coding %s\n",
        count, stream_used, viewer::kStreamSize, image.phraseCoding() ? "on" : "off");
    // These are the non-empty lines of the source lines; the empty ones make up the rest of the
    // count.
    const long prose_lines =
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); });
    std::printf("  %ld lines of prose or filler, the rest empty\n", prose_lines);
    std::printf(
        "  plain text %zu bytes; the miss looks for \"%s\", the hit finds \"%s\" on line %d\n",
        plain.size(), kMissText, kHitText, count);
    std::printf("\n  %-46s %10s %10s %8s\n", "", "tome", "less", "ratio");
    // The ratio divides the reader's median by less's, so above 1 means the reader took longer.
    std::printf("  %-46s %7.2f ms %7.2f ms %7.2fx\n", "miss, key to message on the screen",
                ours.miss_ms, less.miss_ms, ours.miss_ms / less.miss_ms);
    std::printf("  %-46s %7.2f ms %7.2f ms %7.2fx\n", "hit on the last line, key to hit on screen",
                ours.hit_ms, less.hit_ms, ours.hit_ms / less.hit_ms);
    std::printf("  %-46s %7.2f ms\n", "in process: the scan that finds nothing", scan.miss_ms);
    std::printf("  %-46s %7.2f ms\n", "in process: the scan to the last line, shown", scan.hit_ms);
    std::printf("  (medians: %d rounds through the terminal, %d in process)\n", kTerminalRounds,
                kInProcessRounds);
    return 0;
}
