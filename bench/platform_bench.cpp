// The platform figures: the CPU time and wake-ups of a program waiting 3 s
// for a key, and the bytes it writes to the terminal to show a screen of
// text, a new page, one changed row and the text moved by a line; each
// beside less doing the same and beside the bare size of the text.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "harness/terminal_session.h"

namespace {

using tome::e2e::BuildPath;
using tome::e2e::SessionOptions;
using tome::e2e::TerminalSession;

constexpr int kRows = 25, kCols = 80;
constexpr int kTextRows = kRows - 2;  // between the title and status rows
constexpr int kIdleMs = 3000;
constexpr int kRounds = 5;

// The same text the screen program shows, for less to page through.
std::string TextLine(int n) {
    static const std::string kWords =
        "the quick brown fox jumps over the lazy dog while a manual of the terminal "
        "explains every key and colour of its screen to the patient reader ";
    std::string line = std::to_string(n) + ": ";
    for (std::size_t i = static_cast<std::size_t>(n) * 7; line.size() < kCols; ++i)
        line += kWords[i % kWords.size()];
    return line.substr(0, kCols);
}

// The CPU time a process has used, in milliseconds.
double CpuMilliseconds(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double nanoseconds = 0;
    if (schedstat >> nanoseconds) return nanoseconds / 1e6;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    std::vector<std::string> fields;
    while (stat >> field) fields.push_back(field);
    if (fields.size() < 15) return 0;
    return (std::stod(fields[13]) + std::stod(fields[14])) * 1000.0 / sysconf(_SC_CLK_TCK);
}

// How often the process has gone to sleep of its own accord.
long Wakeups(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return 0;
}

struct Figures {
    std::size_t first_screen = 0, new_page = 0, one_row = 0, one_line = 0;
    double idle_cpu_ms = 0;
    long idle_wakeups = 0;
};

// The bytes written in answer to `keys`, once the output has settled.
std::size_t BytesFor(TerminalSession& session, const std::string& keys) {
    session.Settle();
    const std::size_t before = session.BytesReceived();
    session.Send(keys);
    session.WaitFor([&] { return session.BytesReceived() > before; });
    session.Settle();
    return session.BytesReceived() - before;
}

std::size_t Median(const std::function<std::size_t()>& measure) {
    std::vector<std::size_t> values;
    for (int i = 0; i < kRounds; ++i) values.push_back(measure());
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void MeasureIdle(TerminalSession& session, Figures& figures) {
    session.Settle();
    const double cpu = CpuMilliseconds(session.Pid());
    const long wakeups = Wakeups(session.Pid());
    session.WaitFor([] { return false; }, kIdleMs);
    figures.idle_cpu_ms = CpuMilliseconds(session.Pid()) - cpu;
    figures.idle_wakeups = Wakeups(session.Pid()) - wakeups;
}

// `page`, `row` and `line` are the keys for a new page, a changed row (empty:
// none) and a move by one line.
Figures Measure(SessionOptions options, const std::string& page, const std::string& row,
                const std::string& line, const std::string& quit) {
    options.rows = kRows;
    options.cols = kCols;
    TerminalSession session(options);
    session.WaitFor([&] { return session.BytesReceived() > 0; });
    session.Settle();
    Figures figures;
    figures.first_screen = session.BytesReceived();
    MeasureIdle(session, figures);
    figures.new_page = Median([&] { return BytesFor(session, page); });
    if (!row.empty()) figures.one_row = Median([&] { return BytesFor(session, row); });
    figures.one_line = Median([&] { return BytesFor(session, line); });
    session.Send(quit);
    session.WaitForExit();
    return figures;
}

std::string Bytes(std::size_t bytes, std::size_t bare) {
    std::ostringstream text;
    text << bytes;
    if (bare) {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, " (%.2f×)", static_cast<double>(bytes) / bare);
        text << ratio;
    }
    return text.str();
}

void PrintRow(const char* what, const std::string& ours, const std::string& less,
              const std::string& bare) {
    std::printf("  %-38s %16s %16s %10s\n", what, ours.c_str(), less.c_str(), bare.c_str());
}

}  // namespace

int main() {
    const std::filesystem::path text_file =
        std::filesystem::temp_directory_path() / ("tome-bench-" + std::to_string(getpid()));
    {
        std::ofstream out(text_file);
        for (int n = 1; n <= 2000; ++n) out << TextLine(n) << '\n';
    }

    SessionOptions ours;
    ours.program = BuildPath("bench/tome-bench-screen");
    const Figures host = Measure(ours, "f", "r", "s", "q");

    SessionOptions less;
    less.program = "/usr/bin/less";
    less.args = {text_file.string()};
    less.env = {{"LESS", ""}, {"LESSOPEN", ""}, {"LESSHISTFILE", "-"}};
    const Figures peer = Measure(less, " ", "", "j", "q");
    std::filesystem::remove(text_file);

    const std::size_t screen = kRows * kCols, page = kTextRows * kCols, row = kCols;
    std::printf("Platform figures: an %d x %d screen of text, TERM=xterm-256color, UTF-8\n", kCols,
                kRows);
    PrintRow("", "terminal host", "less", "bare text");
    PrintRow("first screen, bytes", Bytes(host.first_screen, screen),
             Bytes(peer.first_screen, screen), std::to_string(screen));
    PrintRow("new page of text, bytes", Bytes(host.new_page, page), Bytes(peer.new_page, page),
             std::to_string(page));
    PrintRow("one row changed, bytes", Bytes(host.one_row, row), "-", std::to_string(row));
    PrintRow("text moved up a line, bytes", Bytes(host.one_line, row), Bytes(peer.one_line, row),
             std::to_string(row));
    char cpu[2][32];
    std::snprintf(cpu[0], sizeof cpu[0], "%.2f", host.idle_cpu_ms);
    std::snprintf(cpu[1], sizeof cpu[1], "%.2f", peer.idle_cpu_ms);
    PrintRow("CPU while waiting 3 s for a key, ms", cpu[0], cpu[1], "");
    PrintRow("wake-ups while waiting 3 s", std::to_string(host.idle_wakeups),
             std::to_string(peer.idle_wakeups), "");
    std::printf("  (ratios: bytes written per byte of text shown; medians of %d rounds)\n",
                kRounds);
}
