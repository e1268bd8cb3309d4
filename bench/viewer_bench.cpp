// The reader's figures beside less -R on the same text: the time to the
// first full screen, the bytes written, the CPU used and the time taken per
// key for 200 x Down and 50 x PgDn, the peak resident memory, and the CPU
// used while waiting for a key. Each program runs in the end-to-end harness
// (an 80 x 25 pseudo-terminal read back through libvterm); the rounds
// alternate between the two, the figures are medians and the ratios medians
// of each round's ratio. The start-up is also set beside a floor: a static
// program that only sets raw mode, writes the reader's first screen and
// waits for q (tome-bench-floor), run in the same rounds, with more start-ups
// of both in turn. Last, a search that finds nothing, from the top.
//
//   tome-bench-viewer [--mixed]
//
// --mixed: the prose about 1 MB long, its lines in turn in Latin, Cyrillic,
// Greek and CJK ideographs, beside less -i.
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

#include "bench_prose.h"
#include "bench_scripts.h"
#include "harness/terminal_session.h"

namespace {

using tome::bench::CpuMilliseconds;
using tome::bench::Median;
using tome::bench::Milliseconds;
using tome::bench::PeakResidentKb;
using tome::e2e::BuildPath;
using tome::e2e::SessionOptions;
using tome::e2e::TerminalSession;
using tome::e2e::XtermKey;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 25, kCols = 80;
constexpr int kWidth = 78;  // text lines fit the screen in both programs
constexpr int kDowns = 200, kPageDowns = 50;
constexpr int kRounds = 7;
// Start-ups alone, the reader's and the floor's in turn, added to each round:
// a start-up is short, and one a round leaves its ratio to chance.
constexpr int kExtraStartUps = 4;
constexpr int kIdleMs = 3000;
constexpr char kAbsent[] = "qqzx-nowhere";

struct Subject {
    const char* name;
    SessionOptions options;
    int first_text_row;           // the screen row of the top line
    int last_text_row;            // the screen row of the bottom line
    int page_step;                // lines a PgDn moves
    std::string status;           // what the bottom row shows once the screen is whole
    std::string down, page_down;  // the bytes of the two keys
    std::string home, search, search_go, not_found;
};

struct Figures {
    std::vector<double> startup_ms, down_bytes, down_ms, down_cpu_us, page_bytes, page_ms,
        page_cpu_us;
    std::vector<double> peak_kb, idle_cpu_ms, search_ms;
};

// The screen shows `top` as its top line, whole.
bool ShowsTop(TerminalSession& s, const Subject& subject, const std::vector<std::string>& text,
              int top) {
    const int bottom = top + subject.last_text_row - subject.first_text_row;
    return s.RowText(subject.first_text_row) == text[top - 1] &&
           s.RowText(subject.last_text_row) == text[bottom - 1] &&
           s.RowText(kRows).find(subject.status) != std::string::npos;
}

// Waits for the first full screen; ends the bench, with the screen, if it
// does not come.
void WaitForFirstScreen(TerminalSession& s, const Subject& subject,
                        const std::vector<std::string>& text) {
    if (s.WaitFor([&] { return ShowsTop(s, subject, text, 1); })) return;
    std::fprintf(stderr, "%s: no first screen\n%s", subject.name, s.ScreenText().c_str());
    std::exit(1);
}

// Sends `key` `count` times, each after the screen has shown the last;
// adds the bytes per key, the median time per key and the CPU per key.
int PressKeys(TerminalSession& s, const Subject& subject, const std::vector<std::string>& text,
              const std::string& key, int count, int top, int step, std::vector<double>& bytes,
              std::vector<double>& ms, std::vector<double>& cpu_us) {
    s.Settle();
    const std::size_t before = s.BytesReceived();
    const double cpu_before = CpuMilliseconds(s.Pid());
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        s.Send(key);
        top += step;
        if (!s.WaitFor([&] { return ShowsTop(s, subject, text, top); })) {
            std::fprintf(stderr, "%s: a key did not reach line %d\n%s", subject.name, top,
                         s.ScreenText().c_str());
            std::exit(1);
        }
        times.push_back(Milliseconds(Clock::now() - start));
    }
    s.Settle();
    cpu_us.push_back((CpuMilliseconds(s.Pid()) - cpu_before) * 1000 / count);
    bytes.push_back(static_cast<double>(s.BytesReceived() - before) / count);
    ms.push_back(Median(times));
    return top;
}

void RunRound(const Subject& subject, const std::vector<std::string>& text, Figures& f) {
    TerminalSession s(subject.options);
    WaitForFirstScreen(s, subject, text);
    f.startup_ms.push_back(Milliseconds(s.LastOutputAt() - s.StartedAt()));

    s.Settle();
    const double cpu = CpuMilliseconds(s.Pid());
    s.WaitFor([] { return false; }, kIdleMs);
    f.idle_cpu_ms.push_back(CpuMilliseconds(s.Pid()) - cpu);

    int top = PressKeys(s, subject, text, subject.down, kDowns, 1, 1, f.down_bytes, f.down_ms,
                        f.down_cpu_us);
    PressKeys(s, subject, text, subject.page_down, kPageDowns, top, subject.page_step, f.page_bytes,
              f.page_ms, f.page_cpu_us);
    f.peak_kb.push_back(PeakResidentKb(s.Pid()));

    s.Send(subject.home);
    if (!s.WaitFor([&] { return ShowsTop(s, subject, text, 1); })) {
        std::fprintf(stderr, "%s: not back at the top\n%s", subject.name, s.ScreenText().c_str());
        std::exit(1);
    }
    s.Send(subject.search);
    s.Settle();
    const Clock::time_point search = Clock::now();
    s.Send(subject.search_go);
    if (!s.WaitForRow(kRows, subject.not_found, 60000)) {
        std::fprintf(stderr, "%s: search\n%s", subject.name, s.ScreenText().c_str());
        std::exit(1);
    }
    f.search_ms.push_back(Milliseconds(Clock::now() - search));
    s.Send(subject.name == std::string("tome") ? "\x1b" : "q");
    s.Settle();
    s.Send("q");
    s.WaitForExit();
}

// The start-up alone: until the first full screen, then q.
void RunStartUp(const Subject& subject, const std::vector<std::string>& text,
                std::vector<double>& startup_ms) {
    TerminalSession s(subject.options);
    WaitForFirstScreen(s, subject, text);
    startup_ms.push_back(Milliseconds(s.LastOutputAt() - s.StartedAt()));
    s.Send("q");
    s.WaitForExit();
}

// What the reader writes up to its first full screen, once it is quiet.
std::string FirstScreenBytes(const Subject& subject, const std::vector<std::string>& text) {
    TerminalSession s(subject.options);
    WaitForFirstScreen(s, subject, text);
    s.Settle();
    const std::string bytes = s.Output();
    s.Send("q");
    s.WaitForExit();
    return bytes;
}

// What the reader writes for each key of a round's Downs and PgDns, from its
// first screen on, into `path` for the floor to play back (see
// floor_screen.cpp).
void RecordReplies(const Subject& subject, const std::vector<std::string>& text,
                   const std::string& path) {
    TerminalSession s(subject.options);
    WaitForFirstScreen(s, subject, text);
    s.Settle();
    std::ofstream out(path, std::ios::binary);
    int top = 1;
    auto record = [&](const std::string& key, int count, int step) {
        for (int i = 0; i < count; ++i) {
            const std::size_t before = s.BytesReceived();
            s.Send(key);
            top += step;
            if (!s.WaitFor([&] { return ShowsTop(s, subject, text, top); })) {
                std::fprintf(stderr, "%s: a key did not reach line %d\n", subject.name, top);
                std::exit(1);
            }
            s.Settle(5);
            const std::string reply = s.Output().substr(before);
            for (int k = 0; k < 4; ++k) out.put(static_cast<char>(reply.size() >> (8 * k) & 0xFF));
            out << reply;
        }
    };
    record(subject.down, kDowns, 1);
    record(subject.page_down, kPageDowns, subject.page_step);
    s.Send("q");
    s.WaitForExit();
}

// The floor's round: its first screen, then the Downs and PgDns it plays back.
void RunFloorKeys(const Subject& floor, const std::vector<std::string>& text, Figures& f) {
    TerminalSession s(floor.options);
    WaitForFirstScreen(s, floor, text);
    const int top =
        PressKeys(s, floor, text, floor.down, kDowns, 1, 1, f.down_bytes, f.down_ms, f.down_cpu_us);
    PressKeys(s, floor, text, floor.page_down, kPageDowns, top, floor.page_step, f.page_bytes,
              f.page_ms, f.page_cpu_us);
    s.Send("q");
    s.WaitForExit();
}

// The median of the rounds' ratios ours / theirs.
double MedianRatio(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
        if (theirs[i] > 0) ratios.push_back(ours[i] / theirs[i]);
    return Median(ratios);
}

void PrintRow(const char* what, const std::vector<double>& ours, const std::vector<double>& less,
              const char* format) {
    char a[32], b[32];
    std::snprintf(a, sizeof a, format, Median(ours));
    std::snprintf(b, sizeof b, format, Median(less));
    std::printf("  %-34s %12s %12s %8.2f\n", what, a, b, MedianRatio(ours, less));
}

// The prose about a megabyte long, its lines in turn in four scripts.
std::vector<std::string> MixedScriptLines(const std::vector<std::string>& prose) {
    constexpr std::size_t kSize = 1 << 20;
    std::vector<std::string> lines;
    for (std::size_t i = 0, size = 0; size < kSize; ++i) {
        std::string line = tome::bench::InScript(prose[i % prose.size()], static_cast<int>(i % 4));
        // A CJK line is the first half of its prose line and may end in a space.
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        size += lines.back().size() + 1;
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    const bool mixed = argc > 1 && std::string(argv[1]) == "--mixed";
    const std::vector<std::string> prose = tome::bench::ProseLines(kWidth);
    const std::vector<std::string> text = mixed ? MixedScriptLines(prose) : prose;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tome-bench-viewer-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string plain = (dir / "prose.txt").string();
    const std::string source = (dir / "prose.src").string();
    const std::string reader = (dir / "prose").string();
    {
        std::ofstream out(plain), src(source);
        src << "@title Bench prose\n";
        for (const std::string& line : text) {
            out << line << '\n';
            src << (line.rfind('@', 0) == 0 ? "@" : "") << line << '\n';
        }
    }
    const std::string bind = BuildPath("tome-bind") + " " + source + " -o " + reader +
                             " --reader " + BuildPath("reader/tome-unbound");
    if (std::system(bind.c_str()) != 0) return 1;

    Subject ours{"tome",
                 {},
                 2,
                 kRows - 1,
                 kRows - 3,
                 " L:",
                 XtermKey("Down"),
                 XtermKey("PgDn"),
                 XtermKey("Home"),
                 std::string("f") + kAbsent + "\r",
                 "g",
                 "- Global search unsuccessful -"};
    ours.options.program = reader;
    // less takes its own keys for a line and a window forward.
    Subject less{"less",    {},
                 1,         kRows - 1,
                 kRows - 1, "",
                 "j",       "f",
                 "g",       std::string("/") + kAbsent,
                 "\r",      "Pattern not found"};
    less.options.program = "/usr/bin/less";
    less.options.args = {mixed ? "-i" : "-R", plain};
    less.options.env = {
        {"LESS", ""}, {"LESSOPEN", ""}, {"LESSHISTFILE", "-"}, {"LESSCHARSET", "utf-8"}};

    // The floor writes what the reader wrote for its first screen.
    Subject floor{"floor", {}, 2, kRows - 1, kRows - 3, " L:", "", "", "", "", "", ""};
    floor.options.program = BuildPath("bench/tome-bench-floor");
    floor.options.env = {{"TOME_FLOOR_SCREEN", FirstScreenBytes(ours, text)}};
    // ... and, for the keys, plays back what the reader wrote for each.
    const std::string replies = (dir / "replies").string();
    RecordReplies(ours, text, replies);
    Subject key_floor = ours;
    key_floor.name = "floor";
    key_floor.options.program = floor.options.program;
    key_floor.options.env = floor.options.env;
    key_floor.options.env["TOME_FLOOR_REPLIES"] = replies;

    Figures mine, theirs, floor_keys;
    std::vector<double> floor_ms, paired_ms;  // the reader's start-ups, paired with the floor's
    for (int round = 0; round < kRounds; ++round) {
        RunRound(ours, text, mine);
        paired_ms.push_back(mine.startup_ms.back());
        RunRound(less, text, theirs);
        RunStartUp(floor, text, floor_ms);
        RunFloorKeys(key_floor, text, floor_keys);
        for (int i = 0; i < kExtraStartUps; ++i) {
            RunStartUp(ours, text, paired_ms);
            RunStartUp(floor, text, floor_ms);
        }
    }
    std::filesystem::remove_all(dir);

    std::printf("Reader figures: %zu lines of %s, an %d x %d terminal, TERM=xterm-256color\n",
                text.size(), mixed ? "prose in four scripts" : "prose", kCols, kRows);
    std::printf("  %-34s %12s %12s %8s\n", "", "tome", mixed ? "less -i" : "less -R", "ratio");
    PrintRow("start-up to first full screen, ms", mine.startup_ms, theirs.startup_ms, "%.2f");
    PrintRow("Down: bytes per key", mine.down_bytes, theirs.down_bytes, "%.0f");
    PrintRow("Down: time per key, ms", mine.down_ms, theirs.down_ms, "%.2f");
    PrintRow("Down: CPU per key, us", mine.down_cpu_us, theirs.down_cpu_us, "%.1f");
    PrintRow("PgDn: bytes per key", mine.page_bytes, theirs.page_bytes, "%.0f");
    PrintRow("PgDn: time per key, ms", mine.page_ms, theirs.page_ms, "%.2f");
    PrintRow("PgDn: CPU per key, us", mine.page_cpu_us, theirs.page_cpu_us, "%.1f");
    PrintRow("peak resident memory, KB", mine.peak_kb, theirs.peak_kb, "%.0f");
    PrintRow("CPU while waiting 3 s for a key, ms", mine.idle_cpu_ms, theirs.idle_cpu_ms, "%.2f");
    PrintRow("search finding nothing, ms", mine.search_ms, theirs.search_ms, "%.2f");
    std::printf("  %-34s %12s %12s %8s\n", "", "tome", "floor", "ratio");
    PrintRow("start-up to first full screen, ms", paired_ms, floor_ms, "%.2f");
    PrintRow("Down: CPU per key, us", mine.down_cpu_us, floor_keys.down_cpu_us, "%.1f");
    PrintRow("PgDn: CPU per key, us", mine.page_cpu_us, floor_keys.page_cpu_us, "%.1f");
    std::printf(
        "  (%d Downs and %d PgDns a round, each sent once the last was shown; medians of "
        "%d rounds, alternating; ratios: medians of the rounds' ratios; beside the floor, "
        "%d start-ups each, in turn, and its playback of the reader's replies to the keys)\n",
        kDowns, kPageDowns, kRounds, kRounds * (kExtraStartUps + 1));
}
