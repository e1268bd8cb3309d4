// Flowing text beside less -R on the same text: a 10 MB manual whose
// paragraphs flow (less gets each paragraph as one line and wraps it). The
// start-up to the first whole screen at 80 and at 200 columns, the redraw
// after a resize from 80 to 200 columns and back (at the top and at the
// end), End, and the CPU per key for 200 x Down and 50 x PgDn at 200
// columns. A first session of each kind takes down the screens each step
// settles on; the timed rounds then wait for those screens. The rounds
// alternate, and each ratio is the median of the per-round ratios.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_prose.h"
#include "harness/terminal_session.h"

namespace {

using tome::bench::CpuMilliseconds;
using tome::bench::Median;
using tome::bench::Milliseconds;
using tome::e2e::BuildPath;
using tome::e2e::SessionOptions;
using tome::e2e::TerminalSession;
using tome::e2e::XtermKey;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 25, kNarrow = 80, kWide = 200;
constexpr int kWidth = 78;
constexpr int kParagraphLines = 6;
constexpr std::size_t kBytes = 10'000'000;
constexpr int kDowns = 200, kPageDowns = 50;
constexpr int kRounds = 5;
// Start-ups alone added to each round, of each program at both widths in
// turn: a start-up is short, and one a round leaves its ratio to chance.
constexpr int kExtraStartUps = 6;
// Quiet after a key's screen has changed, so that the next key finds it drawn.
constexpr int kKeyQuietMs = 10;

struct Subject {
    const char* name;
    SessionOptions options;
    std::string end, down, page_down;
};

// What one session of each kind measures, and the screens it waits for.
struct Steps {
    double startup_ms = 0, wide_ms = 0, narrow_ms = 0, end_ms = 0, end_wide_ms = 0,
           end_narrow_ms = 0;
    double wide_startup_ms = 0, wide_end_ms = 0, down_cpu_us = 0, page_cpu_us = 0;
};

struct Screens {
    bool taking = true;  // the first session takes them down
    std::vector<std::string> seen;
    std::size_t next = 0;
};

void Fail(const char* what, TerminalSession& s) {
    std::fprintf(stderr, "%s\n%s", what, s.ScreenText().c_str());
    std::exit(1);
}

// The milliseconds from `start` to the screen of this step.
double Reach(TerminalSession& s, Screens& screens, Clock::time_point start, const char* what) {
    if (screens.taking) {
        s.Settle();
        screens.seen.push_back(s.ScreenText());
        return 0;
    }
    const std::string& want = screens.seen.at(screens.next++);
    if (!s.WaitFor([&] { return s.ScreenText() == want; }, 60000)) Fail(what, s);
    return Milliseconds(s.LastOutputAt() - start);
}

double ResizeMs(TerminalSession& s, Screens& screens, int cols, const char* what) {
    s.Settle();
    const Clock::time_point start = Clock::now();
    s.Resize(kRows, cols);
    return Reach(s, screens, start, what);
}

double KeyMs(TerminalSession& s, Screens& screens, const std::string& key, const char* what) {
    s.Settle();
    const Clock::time_point start = Clock::now();
    s.Send(key);
    return Reach(s, screens, start, what);
}

// The CPU per key, in microseconds, each key sent once the last has changed
// the screen.
double CpuPerKeyUs(TerminalSession& s, const std::string& key, int count) {
    s.Settle();
    const double before = CpuMilliseconds(s.Pid());
    for (int i = 0; i < count; ++i) {
        const std::string shown = s.ScreenText();
        s.Send(key);
        if (!s.WaitFor([&] { return s.ScreenText() != shown; })) Fail("a key changed nothing", s);
        s.Settle(kKeyQuietMs);
    }
    s.Settle();
    return (CpuMilliseconds(s.Pid()) - before) * 1000 / count;
}

// A start-up alone, to the first screen of the session of its width.
double StartUpMs(Subject subject, const Screens& screens, int cols) {
    subject.options.cols = cols;
    const std::string& want = screens.seen.front();
    TerminalSession s(subject.options);
    if (!s.WaitFor([&] { return s.ScreenText() == want; })) Fail("first screen", s);
    const double ms = Milliseconds(s.LastOutputAt() - s.StartedAt());
    s.Send("q");
    s.WaitForExit();
    return ms;
}

// At 80 columns: start-up, to 200 columns and back, End, and again.
void NarrowSession(const Subject& subject, Screens& screens, Steps& r) {
    screens.next = 0;
    TerminalSession s(subject.options);
    r.startup_ms = Reach(s, screens, s.StartedAt(), "first screen");
    r.wide_ms = ResizeMs(s, screens, kWide, "wider at the top");
    r.narrow_ms = ResizeMs(s, screens, kNarrow, "narrower at the top");
    r.end_ms = KeyMs(s, screens, subject.end, "End");
    r.end_wide_ms = ResizeMs(s, screens, kWide, "wider at the end");
    r.end_narrow_ms = ResizeMs(s, screens, kNarrow, "narrower at the end");
    s.Send("q");
    s.WaitForExit();
}

// At 200 columns: start-up, Down and PgDn, End.
void WideSession(Subject subject, Screens& screens, Steps& r) {
    screens.next = 0;
    subject.options.cols = kWide;
    TerminalSession s(subject.options);
    r.wide_startup_ms = Reach(s, screens, s.StartedAt(), "first wide screen");
    r.down_cpu_us = CpuPerKeyUs(s, subject.down, kDowns);
    r.page_cpu_us = CpuPerKeyUs(s, subject.page_down, kPageDowns);
    r.wide_end_ms = KeyMs(s, screens, subject.end, "End, wide");
    s.Send("q");
    s.WaitForExit();
}

// The prose in paragraphs of up to kParagraphLines lines, about `bytes`
// long: flowing paragraphs in the source, one line each for less.
void WriteManual(const std::vector<std::string>& prose, const std::string& source,
                 const std::string& plain) {
    std::ofstream src(source), out(plain);
    src << "@title Flowing bench manual\n";
    std::string paragraph;
    int lines = 0;
    std::size_t size = 0;
    for (std::size_t i = 0; size < kBytes; ++i) {
        const std::string& line = prose[i % prose.size()];
        size += line.size() + 1;
        if (!line.empty()) {
            if (lines == 0) src << "@flow\n";
            src << (line.rfind('@', 0) == 0 ? "@" : "") << line << '\n';
            paragraph += (lines ? " " : "") + line;
            ++lines;
        }
        if (lines > 0 && (line.empty() || lines == kParagraphLines)) {
            src << '\n';
            out << paragraph << "\n\n";
            paragraph.clear();
            lines = 0;
        }
    }
    if (lines > 0) out << paragraph << '\n';
}

void PrintRow(const char* what, const std::vector<double>& ours, const std::vector<double>& less,
              const std::vector<double>& ratios, const char* target) {
    std::printf("  %-44s %10.2f %10.2f %8.2f   %s\n", what, Median(ours), Median(less),
                Median(ratios), target);
}

}  // namespace

int main() {
    const std::vector<std::string> prose = tome::bench::ProseLines(kWidth);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tome-bench-flow-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string source = (dir / "flow.src").string();
    const std::string plain = (dir / "flow.txt").string();
    const std::string reader = (dir / "flow").string();
    WriteManual(prose, source, plain);
    const std::string bind = BuildPath("tome-bind") + " " + source + " -o " + reader +
                             " --reader " + BuildPath("reader/tome-unbound") + " >/dev/null";
    if (std::system(bind.c_str()) != 0) return 1;

    Subject ours{"tome", {}, XtermKey("End"), XtermKey("Down"), XtermKey("PgDn")};
    ours.options.program = reader;
    Subject less{"less", {}, "G", "j", "f"};
    less.options.program = "/usr/bin/less";
    less.options.args = {"-R", plain};
    less.options.env = {{"LESS", ""}, {"LESSOPEN", ""}, {"LESSHISTFILE", "-"}};

    Screens narrow[2], wide[2];
    std::vector<Steps> startups[2];  // the start-ups alone: only their two figures
    Steps first;
    for (int k = 0; k < 2; ++k) {
        NarrowSession(k ? less : ours, narrow[k], first);
        WideSession(k ? less : ours, wide[k], first);
        narrow[k].taking = wide[k].taking = false;
    }
    std::vector<Steps> mine, theirs;
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            Steps r;
            NarrowSession(k ? less : ours, narrow[k], r);
            WideSession(k ? less : ours, wide[k], r);
            (k ? theirs : mine).push_back(r);
        }
        for (int i = 0; i < kExtraStartUps; ++i) {
            Steps a, b;
            for (int k = 0; k < 2; ++k) {
                Steps& r = k ? b : a;
                r.startup_ms = StartUpMs(k ? less : ours, narrow[k], kNarrow);
                r.wide_startup_ms = StartUpMs(k ? less : ours, wide[k], kWide);
            }
            startups[0].push_back(a);
            startups[1].push_back(b);
        }
    }
    std::filesystem::remove_all(dir);

    auto column = [](const std::vector<Steps>& rounds, double Steps::*figure) {
        std::vector<double> values;
        for (const Steps& r : rounds) values.push_back(r.*figure);
        return values;
    };
    auto ratio = [&](double Steps::*a, const std::vector<Steps>& x, double Steps::*b,
                     const std::vector<Steps>& y) {
        std::vector<double> values;
        for (std::size_t i = 0; i < x.size(); ++i) values.push_back(x[i].*a / y[i].*b);
        return values;
    };
    for (int k = 0; k < 2; ++k)
        for (const Steps& r : k ? theirs : mine) startups[k].push_back(r);
    auto row = [&](const char* what, double Steps::*figure, const char* target) {
        PrintRow(what, column(mine, figure), column(theirs, figure),
                 ratio(figure, mine, figure, theirs), target);
    };
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("A flowing manual of %zu bytes of prose, 25 rows; load average %.2f %.2f %.2f\n",
                kBytes, load[0], load[1], load[2]);
    std::printf("  %-44s %10s %10s %8s   %s\n", "", "tome", "less -R", "ratio", "target");
    auto startup_row = [&](const char* what, double Steps::*figure, const char* target) {
        PrintRow(what, column(startups[0], figure), column(startups[1], figure),
                 ratio(figure, startups[0], figure, startups[1]), target);
    };
    startup_row("start-up at 200 columns, ms", &Steps::wide_startup_ms, "at most 1.00");
    startup_row("start-up at 80 columns, ms", &Steps::startup_ms, "");
    PrintRow("start-up at 200 against 80 columns, ms", column(startups[0], &Steps::wide_startup_ms),
             column(startups[0], &Steps::startup_ms),
             ratio(&Steps::wide_startup_ms, startups[0], &Steps::startup_ms, startups[0]),
             "at most 1.05");
    row("at the top: 80 to 200 columns, ms", &Steps::wide_ms, "at most 50 ms");
    row("at the top: 200 to 80 columns, ms", &Steps::narrow_ms, "at most 50 ms");
    row("at the end: 80 to 200 columns, ms", &Steps::end_wide_ms, "at most 50 ms");
    row("at the end: 200 to 80 columns, ms", &Steps::end_narrow_ms, "at most 50 ms");
    row("End at 80 columns, ms", &Steps::end_ms, "at most 0.50");
    row("End at 200 columns, ms", &Steps::wide_end_ms, "at most 0.50");
    row("Down at 200 columns: CPU per key, us", &Steps::down_cpu_us, "at most 1.00");
    row("PgDn at 200 columns: CPU per key, us", &Steps::page_cpu_us, "at most 1.00");
    std::printf(
        "  (the tome column of the 200-against-80 row is its start-up at 200, the next its "
        "start-up at 80; start-ups: %d a program and width, in turn; medians of %d rounds, "
        "alternating; ratios: medians of the rounds' ratios)\n",
        kRounds * (kExtraStartUps + 1), kRounds);
}
