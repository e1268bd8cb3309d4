// The output figures: the whole of the largest legal manuscript sent to a
// file (T) and printed to a file (P, Epson, TOME_LPT1 a file), each beside
// cp of a file of the same number of bytes. The commands run in process on
// the headless screen with the host's real files and printer channel.
//
//   tome-bench-output [PROSE]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/video.h"
#include "largest_manuscript.h"
#include "output/printing.h"
#include "output/send_to_file.h"
#include "platform/headless_host.h"
#include "platform/terminal_files.h"
#include "viewer/viewer.h"
#include "writer/image_writer.h"
#include "writer/source_parser.h"

namespace {

using namespace tome;
using namespace tome::bench;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 21;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One run of a command on a fresh viewer: the keys that answer its
// questions, then the command itself, timed.
template <typename Command>
double TimeCommand(std::vector<std::uint8_t> bytes, const std::string& keys, Command command) {
    platform::HeadlessHost host;
    console::Video video(host);
    console::Regions regions(video);
    console::Keyboard keyboard(video, regions);
    video.VideoInit();
    regions.RegionsInit();
    keyboard.KeyboardInit();
    viewer::ManuscriptImage image(bytes.data());
    viewer::Viewer reader(host, video, regions, keyboard, image);
    try {
        reader.StartViewer();
    } catch (const platform::ScriptExhausted&) {
    }
    host.PushKeys(keys);
    const Clock::time_point start = Clock::now();
    command(reader);
    return Milliseconds(start, Clock::now());
}

double TimeCp(const std::string& from, const std::string& to) {
    const std::string cp = "cp '" + from + "' '" + to + "'";
    const Clock::time_point start = Clock::now();
    if (std::system(cp.c_str()) != 0) std::exit(1);
    return Milliseconds(start, Clock::now());
}

std::uintmax_t SizeOf(const std::string& path) {
    return std::filesystem::file_size(path);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string prose_path = argc > 1 ? argv[1] : TOME_BENCH_PROSE;
    const std::vector<std::string> lines =
        LargestManuscript(ReadProse(prose_path), "the last line of the manuscript");
    writer::Manuscript manuscript;
    std::vector<writer::Diagnostic> errors;
    std::vector<std::uint8_t> bytes;
    if (!writer::ParseSource(Source(lines, 300), "largest.txt", manuscript, errors) ||
        !writer::BuildImage(manuscript, bytes, errors)) {
        std::fprintf(stderr, "%s\n", writer::FormatDiagnostic(errors[0]).c_str());
        return 1;
    }

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tome-bench-output-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string sent = (dir / "sent.txt").string();
    const std::string printed = (dir / "lpt1").string();
    const std::string copy = (dir / "copy").string();

    platform::TerminalFiles files;
    std::vector<double> send_ms, print_ms, cp_sent_ms, cp_printed_ms;
    for (int round = 0; round < kRounds; ++round) {
        std::filesystem::remove(sent);
        send_ms.push_back(TimeCommand(bytes, "W" + sent + "\r", [&](viewer::Viewer& v) {
            output::FileSender(v, files).SendToFile();
        }));
        std::filesystem::remove(printed);
        platform::TerminalPrinter printer(printed.c_str());
        print_ms.push_back(TimeCommand(bytes, "EW\r\r\r", [&](viewer::Viewer& v) {
            output::Printing(v, printer).PrintCommand();
        }));
        cp_sent_ms.push_back(TimeCp(sent, copy));
        cp_printed_ms.push_back(TimeCp(printed, copy));
    }

    viewer::ManuscriptImage image(bytes.data());
    std::printf("output of the largest manuscript: %d lines; file %ju bytes, print %ju bytes\n",
                image.lineCount(), SizeOf(sent), SizeOf(printed));
    std::printf("\n  %-36s %10s %10s %8s\n", "", "tome", "cp", "ratio");
    const double send = Median(send_ms), cps = Median(cp_sent_ms);
    const double print = Median(print_ms), cpp = Median(cp_printed_ms);
    std::printf("  %-36s %7.2f ms %7.2f ms %7.2fx\n", "T, the whole manuscript to a file", send,
                cps, send / cps);
    std::printf("  %-36s %7.2f ms %7.2f ms %7.2fx\n", "P, Epson, 66 lines, to a file", print, cpp,
                print / cpp);
    std::printf("  (medians of %d rounds; cp of a file of the same size, process start included)\n",
                kRounds);
    std::filesystem::remove_all(dir);
}
