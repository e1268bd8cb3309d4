// The output figures: the whole of the largest legal manuscript sent to a
// file (T) and printed to a file (P, Epson, 66 lines, TOME_LPT1 a file), by
// the reader in a pseudo-terminal from the last answer to the finished file,
// and by the commands alone in process; each beside cp of a file of the same
// number of bytes.
//
//   tome-bench-output [PROSE]
//
// PROSE defaults to bench/prose/xz-utils-docs.txt of the source tree. The
// manuscript is bound with the tome-bind and the unbound reader of the build
// directory the program was built in.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/terminal_session.h"
#include "largest_manuscript.h"
#include "platform/headless/platform.h"
#include "platform/posix/files.h"
#include "reader/reader.h"
#include "terminal_timing.h"
#include "writer/coding/image_writer.h"
#include "writer/source/source_parser.h"

namespace {

using namespace tome;
using namespace tome::bench;
using e2e::SessionOptions;
using e2e::TerminalSession;

constexpr int kRounds = 11;
constexpr int kInProcessRounds = 21;
constexpr int kLinesPerSection = 300;

std::uintmax_t SizeOf(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// One run of a command on a fresh reader on the headless screen, with the
// host's files and printer: the keys that answer its questions are waiting,
// the command is timed.
template <typename Command>
double TimeInProcess(std::vector<std::uint8_t> bytes, const std::string& keys,
                     platform::PosixFiles& files, platform::PosixPrinter& printer,
                     Command command) {
    platform::HeadlessPlatform host;
    reader::Reader reader(
        {host.display, host.keys, host.clock, host.exit, host.command_line, files, printer,
         host.drives, host.program_start, host.arena, host.expanded_memory},
        bytes.data());
    try {
        reader.viewer.StartViewer();  // the section menu waits for a key that is not there
    } catch (const platform::ScriptExhausted&) {
    }
    host.keys.PushKeys(keys);
    const Clock::time_point start = Clock::now();
    command(reader);
    return Milliseconds(start, Clock::now());
}

struct Figures {
    double send_ms, print_ms;
};

Figures MeasureInProcess(const std::vector<std::uint8_t>& bytes, const std::string& dir) {
    const std::string sent = "in-process.txt", printed = dir + "/in-process.lpt1";
    platform::PosixFiles files;
    platform::PosixPrinter printer(printed.c_str());
    std::vector<double> send, print;
    for (int round = 0; round < kInProcessRounds; ++round) {
        std::filesystem::remove(sent);
        send.push_back(TimeInProcess(bytes, "W" + sent + "\r", files, printer,
                                     [](reader::Reader& r) { r.file_sender.SendToFile(); }));
        print.push_back(TimeInProcess(bytes, "EW\r\r\r", files, printer,
                                      [](reader::Reader& r) { r.printing.PrintCommand(); }));
    }
    return {Median(send), Median(print)};
}

// The reader: from the key that answers the last question to the file
// complete and the status bar back.
Figures MeasureReader(const std::string& program, const std::string& dir, std::uintmax_t& sent_size,
                      std::uintmax_t& print_size) {
    const std::string sent = "sent.txt", lpt1 = dir + "/lpt1";
    SessionOptions options;
    options.program = program;
    options.env["TOME_LPT1"] = lpt1;
    TerminalSession session(options);
    Must(session.WaitForRow(25, "Select with arrow keys"), session, "the section menu");
    session.SendKey("Enter");
    Must(session.WaitForRow(25, " L:"), session, "the first page");
    auto done = [&](const std::string& path, std::uintmax_t size) {
        return [&session, path, size] {
            return SizeOf(path) == size && session.RowText(25).find(" L:") != std::string::npos;
        };
    };

    std::vector<double> send, print;
    for (int round = 0; round < kRounds; ++round) {
        std::filesystem::remove(sent);
        session.Send("TW");
        Must(session.WaitForText("Filename to send to:"), session, "the file name prompt");
        session.Send(sent);
        send.push_back(TimeKey(session, "\r", done(sent, sent_size)));

        const std::uintmax_t before = SizeOf(lpt1);
        session.Send("P");
        Must(session.WaitForText("dot matrix compatible"), session, "the printer question");
        session.Send("EW\r\r");
        Must(session.WaitForText("line drawing characters"), session, "the last question");
        print.push_back(TimeKey(session, "\r", done(lpt1, before + print_size)));
    }
    session.Send("Q");
    session.WaitForExit();
    return {Median(send), Median(print)};
}

double MeasureCp(const std::string& from, const std::string& to) {
    std::vector<double> times;
    const std::string cp = "cp '" + from + "' '" + to + "'";
    for (int round = 0; round < kRounds; ++round) {
        const Clock::time_point start = Clock::now();
        if (std::system(cp.c_str()) != 0) std::exit(1);
        times.push_back(Milliseconds(start, Clock::now()));
    }
    return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string prose_path = argc > 1 ? argv[1] : TOME_BENCH_PROSE;
    const std::vector<std::string> lines =
        LargestManuscript(ReadProse(prose_path), "the last line of the manuscript");
    writer::Manuscript manuscript;
    writer::Diagnostics errors;
    std::vector<std::uint8_t> bytes;
    if (!writer::ParseSource(Source(lines, kLinesPerSection), "largest.txt", manuscript, errors) ||
        !writer::BuildImage(manuscript, bytes, errors)) {
        std::fprintf(stderr, "%s\n", writer::FormatDiagnostic(errors.kept()[0]).c_str());
        return 1;
    }

    const std::filesystem::path dir_path =
        std::filesystem::temp_directory_path() / ("tome-bench-output-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_path);
    const std::string dir = dir_path.string();
    // The names typed at the prompt stay short: the prompt's field is narrow.
    if (chdir(dir.c_str()) != 0) return 1;
    const std::string image_path = dir + "/largest.img", reader_path = dir + "/largest";
    std::ofstream(image_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::string bind = e2e::BuildPath("tome-bind") + " --image " + image_path + " -o " +
                             reader_path + " --reader " + e2e::BuildPath("reader/tome-unbound");
    if (std::system(bind.c_str()) != 0) return 1;

    // The sizes the reader must reach, from one run in process.
    const Figures in_process = MeasureInProcess(bytes, dir);
    std::uintmax_t sent_size = SizeOf(dir + "/in-process.txt");
    std::uintmax_t print_size = SizeOf(dir + "/in-process.lpt1") / kInProcessRounds;
    const Figures reader = MeasureReader(reader_path, dir, sent_size, print_size);
    const double cp_sent = MeasureCp(dir + "/sent.txt", dir + "/copy");
    std::filesystem::resize_file(dir + "/lpt1", print_size);
    const double cp_print = MeasureCp(dir + "/lpt1", dir + "/copy");
    if (chdir("/") != 0) return 1;
    std::filesystem::remove_all(dir_path);

    viewer::ManuscriptImage image(bytes.data());
    std::printf(
        "output of the largest manuscript: %d lines; the file %ju bytes, the print %ju bytes\n",
        image.lineCount(), sent_size, print_size);
    std::printf("\n  %-44s %10s %10s %8s\n", "", "tome", "cp", "ratio");
    std::printf("  %-44s %7.2f ms %7.2f ms %7.2fx\n", "T, whole manuscript, key to file written",
                reader.send_ms, cp_sent, reader.send_ms / cp_sent);
    std::printf("  %-44s %7.2f ms %7.2f ms %7.2fx\n", "P, Epson, 66 lines, key to print written",
                reader.print_ms, cp_print, reader.print_ms / cp_print);
    std::printf("  %-44s %7.2f ms\n", "in process: T", in_process.send_ms);
    std::printf("  %-44s %7.2f ms\n", "in process: P", in_process.print_ms);
    std::printf(
        "  (medians: %d rounds through the terminal and of cp, %d in process; cp counts\n"
        "   its own start, as the reader's figures count the terminal)\n",
        kRounds, kInProcessRounds);
}
