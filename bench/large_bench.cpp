// Manuals of any size beside less -R on the same plain text: start-up to the
// first full screen on a 10 MB manual (and on a 100 KB one, for flatness),
// End, a search that finds nothing across the whole manual (less: a search to
// the end), the peak resident memory over a whole session on the 10 MB and
// the 59 MB manual and on the 100 KB one, and the time and peak memory
// tome-bind takes for 1, 3, 10 and 60 MB. A 10 MB Unicode manual (the prose
// in four scripts) is searched beside less -i on the same UTF-8 text. Each program runs in the
// end-to-end harness (an 80 x 25 pseudo-terminal read back through libvterm); the rounds alternate,
// and each figure is the median of the per-round ratios.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_prose.h"
#include "bench_scripts.h"
#include "harness/terminal_session.h"

namespace {

using tome::bench::Median;
using tome::bench::Milliseconds;
using tome::bench::PeakResidentKb;
using tome::e2e::BuildPath;
using tome::e2e::SessionOptions;
using tome::e2e::TerminalSession;
using tome::e2e::XtermKey;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 25;
constexpr int kWidth = 78;
constexpr int kRounds = 11, kSessionRounds = 5;
constexpr std::size_t kLargeBytes = 10'000'000, kSmallBytes = 100'000, kHugeBytes = 59'000'000;
// The session manuals have a section every this many lines, for the menu.
constexpr std::size_t kSectionLines = 1000;
constexpr char kMenuHint[] = "Select with arrow keys";
constexpr char kAbsent[] = "qqzx-nowhere";
constexpr char kFirstLine[] = "The first line of the manual.";
constexpr char kLastLine[] = "The last line of the manual.";

struct Manual {
    std::string plain, reader;
    std::size_t lines = 0;
    std::vector<std::string> head;  // the first lines
    bool caseless = false;          // searched ignoring case (less -i)
};

// A whole run of tome-bind: its time, its CPU time (which a loaded machine
// stretches less) and its peak resident memory.
struct BindRun {
    double ms = 0, cpu_ms = 0, peak_kb = 0;
};

// Runs the shell command and waits for it; false when it fails.
bool RunMeasured(const std::string& command, BindRun& run) {
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.peak_kb = static_cast<double>(usage.ru_maxrss);
    for (const timeval& t : {usage.ru_utime, usage.ru_stime})
        run.cpu_ms += static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The prose repeated up to `bytes` of plain text, the last line marked; the
// same lines as a plain file for less and bound by tome-bind.
Manual MakeManual(const std::vector<std::string>& prose, std::size_t bytes, const std::string& dir,
                  const std::string& name, BindRun* bind_run, bool sections = false) {
    Manual m{dir + "/" + name + ".txt", dir + "/" + name, 0, {}};
    const std::string source = dir + "/" + name + ".src";
    {
        std::ofstream out(m.plain), src(source);
        // Without sections the first line links to the last, which starts
        // the one section: the reader opens on the text, as less does.
        src << "@title Bench manual\n";
        if (sections) src << "@section Part 1\n";
        src << (sections ? "" : "{link last}") << kFirstLine << (sections ? "" : "{/link}") << '\n';
        out << kFirstLine << '\n';
        m.head.push_back(kFirstLine);
        std::size_t size = 0;
        for (std::size_t i = 0; size < bytes; ++i) {
            const std::string& line = prose[i % prose.size()];
            if (sections && (i + 1) % kSectionLines == 0)
                src << "@section Part " << (i + 1) / kSectionLines + 1 << '\n';
            out << line << '\n';
            src << (line.rfind('@', 0) == 0 ? "@" : "") << line << '\n';
            size += line.size() + 1;
            ++m.lines;
            if (m.head.size() < kRows) m.head.push_back(line);
        }
        out << kLastLine << '\n';
        src << (sections ? "" : "@section Last\n") << kLastLine << '\n';
        ++m.lines;
    }
    const std::string bind = BuildPath("tome-bind") + " " + source + " -o " + m.reader +
                             " --reader " + BuildPath("reader/tome-unbound") + " >/dev/null";
    BindRun run;
    if (!RunMeasured(bind, run)) {
        std::fprintf(stderr, "tome-bind failed on %s\n", source.c_str());
        std::exit(1);
    }
    if (bind_run) *bind_run = run;
    std::filesystem::remove(source);
    return m;
}

struct Subject {
    const char* name;
    int first_text_row;
    std::string end, search, search_go, not_found;
};

SessionOptions Options(bool ours, const Manual& m) {
    SessionOptions o;
    if (ours) {
        o.program = m.reader;
    } else {
        o.program = "/usr/bin/less";
        o.args = {m.caseless ? "-i" : "-R", m.plain};
        o.env = {{"LESS", ""}, {"LESSOPEN", ""}, {"LESSHISTFILE", "-"}, {"LESSCHARSET", "utf-8"}};
    }
    return o;
}

void Fail(const char* what, TerminalSession& s) {
    std::fprintf(stderr, "%s\n%s", what, s.ScreenText().c_str());
    std::exit(1);
}

struct Round {
    double startup_ms = 0, end_ms = 0, search_ms = 0, peak_kb = 0, link_ms = 0, keys_ms = 0;
};

// The keys panel opened for the first time (less: its help, h) and closed.
double KeysPanelMs(bool ours, TerminalSession& s, int first_row, const std::string& first_line) {
    s.Settle();
    const Clock::time_point start = Clock::now();
    s.Send(ours ? "H" : "h");
    const char* shown = ours ? "find a text / find it again" : "SUMMARY OF LESS COMMANDS";
    if (!s.WaitFor([&] { return s.ScreenText().find(shown) != std::string::npos; }))
        Fail("keys panel", s);
    const double ms = Milliseconds(Clock::now() - start);
    s.Send(ours ? "\x1b" : "q");
    if (!s.WaitFor([&] { return s.RowText(first_row) == first_line; })) Fail("after the keys", s);
    return ms;
}

// One session: start-up, End, back to the top, a search that finds nothing.
Round RunRound(bool ours, const Manual& m, bool full) {
    const Subject subject =
        ours ? Subject{"tome",
                       2,
                       XtermKey("End"),
                       std::string("f") + kAbsent + "\r",
                       "g",
                       "- Global search unsuccessful -"}
             : Subject{"less", 1, "G", std::string("/") + kAbsent, "\r", "Pattern not found"};
    // The screen is whole when its first and last text rows show their lines.
    const std::string& first_line = m.head.front();
    const std::string& last_line = m.head[kRows - 1 - subject.first_text_row];
    Round r;
    TerminalSession s(Options(ours, m));
    if (!s.WaitFor([&] {
            return s.RowText(subject.first_text_row) == first_line &&
                   s.RowText(kRows - 1) == last_line;
        }))
        Fail("no first screen", s);
    r.startup_ms = Milliseconds(s.LastOutputAt() - s.StartedAt());
    if (!full) return r;
    r.keys_ms = KeysPanelMs(ours, s, subject.first_text_row, first_line);

    // Ours: the link on the first line followed (L) to the last line and
    // back (Backspace) to the first screen.
    if (ours) {
        s.Settle();
        const Clock::time_point link = Clock::now();
        s.Send("l");
        if (!s.WaitFor([&] { return s.RowText(subject.first_text_row) == kLastLine; }))
            Fail("link", s);
        s.Send("\x7f");
        if (!s.WaitFor([&] {
                return s.RowText(subject.first_text_row) == first_line &&
                       s.RowText(kRows - 1) == last_line;
            }))
            Fail("back", s);
        r.link_ms = Milliseconds(Clock::now() - link);
    }

    s.Settle();
    Clock::time_point t = Clock::now();
    s.Send(subject.end);
    if (!s.WaitFor([&] { return s.RowText(kRows - 1) == kLastLine; })) Fail("End", s);
    r.end_ms = Milliseconds(Clock::now() - t);
    s.Settle();
    r.peak_kb = PeakResidentKb(s.Pid());

    s.Send(ours ? XtermKey("Home") : "g");
    if (!s.WaitFor([&] { return s.RowText(subject.first_text_row) == first_line; }))
        Fail("Home", s);
    s.Settle();
    s.Send(subject.search);
    s.Settle();
    t = Clock::now();
    s.Send(subject.search_go);
    if (!s.WaitFor([&] { return s.RowText(kRows).find(subject.not_found) != std::string::npos; },
                   60000))
        Fail("search", s);
    r.search_ms = Milliseconds(Clock::now() - t);
    s.Send(ours ? "\x1b" : "q");
    return r;
}

// A whole session, and the peak resident memory at its end. tome: the first
// section from the menu, End, Home, a search that finds nothing, the menu
// and back, and T of the whole manual to a file. less: End, Home and the
// search, the keys it has of these.
double SessionPeakKb(bool ours, const Manual& m, const std::string& out_file) {
    TerminalSession s(Options(ours, m));
    const int first_row = ours ? 2 : 1;
    if (ours) {
        if (!s.WaitForRow(kRows, kMenuHint)) Fail("no menu", s);
        s.Send("\r");
    }
    if (!s.WaitFor([&] { return s.RowText(first_row) == m.head.front(); })) Fail("first screen", s);
    s.Send(ours ? XtermKey("End") : "G");
    if (!s.WaitFor([&] { return s.RowText(kRows - 1) == kLastLine; })) Fail("End", s);
    s.Send(ours ? XtermKey("Home") : "g");
    if (!s.WaitFor([&] { return s.RowText(first_row) == m.head.front(); })) Fail("Home", s);
    s.Settle();
    s.Send(ours ? std::string("f") + kAbsent + "\r" : std::string("/") + kAbsent);
    s.Settle();
    s.Send(ours ? "g" : "\r");
    const char* not_found = ours ? "- Global search unsuccessful -" : "Pattern not found";
    if (!s.WaitForRow(kRows, not_found, 60000)) Fail("search", s);
    if (ours) {
        if (!s.WaitForRow(kRows, " L:")) Fail("after the search", s);
        s.Send("m");
        if (!s.WaitForRow(kRows, kMenuHint)) Fail("menu", s);
        s.Send(XtermKey("Down"));
        s.Send("\x1b");
        if (!s.WaitForRow(kRows, " L:")) Fail("back from the menu", s);
        std::filesystem::remove(out_file);
        s.Send("t");
        if (!s.WaitForRow(kRows, "<W>hole")) Fail("T", s);
        s.Send("w");
        if (!s.WaitForRow(kRows, "Filename")) Fail("file name", s);
        s.Send(out_file + "\r");
        if (!s.WaitFor(
                [&] {
                    return std::filesystem::exists(out_file) &&
                           s.RowText(kRows).rfind(" L:", 0) == 0;
                },
                60000))
            Fail("send to file", s);
    }
    s.Settle();
    const double peak = PeakResidentKb(s.Pid());
    s.Send("q");
    return peak;
}

// The prose's lines in turn in Latin, Cyrillic, Greek and CJK ideographs.
std::vector<std::string> ScriptLines(const std::vector<std::string>& prose) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < prose.size(); ++i) {
        std::string line = tome::bench::InScript(prose[i], static_cast<int>(i % 4));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void PrintRow(const char* what, double ours, double peer, double ratio, const char* target) {
    std::printf("  %-44s %10.1f %10.1f %8.2f   %s\n", what, ours, peer, ratio, target);
}

}  // namespace

int main() {
    const std::vector<std::string> prose = tome::bench::ProseLines(kWidth);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tome-bench-large-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    // Bind time and peak memory: 1, 3, 10 and 60 MB, medians of 3.
    constexpr int kBindSizes = 4;
    const std::size_t sizes[kBindSizes] = {1'000'000, 3'000'000, kLargeBytes, 60'000'000};
    double bind_ms[kBindSizes] = {}, bind_cpu_ms[kBindSizes] = {}, bind_kb[kBindSizes] = {};
    for (int k = 0; k < kBindSizes; ++k) {
        std::vector<double> times, cpu_times, peaks;
        for (int i = 0; i < 3; ++i) {
            BindRun run;
            MakeManual(prose, sizes[k], dir.string(), "bind", &run);
            times.push_back(run.ms);
            cpu_times.push_back(run.cpu_ms);
            peaks.push_back(run.peak_kb);
        }
        bind_ms[k] = Median(times);
        bind_cpu_ms[k] = Median(cpu_times);
        bind_kb[k] = Median(peaks);
    }

    const Manual large = MakeManual(prose, kLargeBytes, dir.string(), "large", nullptr);
    const Manual small = MakeManual(prose, kSmallBytes, dir.string(), "small", nullptr);
    Manual unicode = MakeManual(ScriptLines(prose), kLargeBytes, dir.string(), "unicode", nullptr);
    unicode.caseless = true;

    std::vector<double> flat, startup, end, search, rss, link, ours_link;
    std::vector<double> ours_startup, small_startup, less_startup, ours_end, less_end, ours_search,
        less_search, ours_rss, less_rss;
    std::vector<double> small_search, small_keys, large_keys, ours_small_search, less_small_search,
        ours_small_keys, less_small_keys, ours_keys, less_keys;
    std::vector<double> unicode_search, ours_unicode_search, less_unicode_search;
    for (int round = 0; round < kRounds; ++round) {
        const Round in_scripts = RunRound(true, unicode, true);
        const Round in_scripts_peer = RunRound(false, unicode, true);
        unicode_search.push_back(in_scripts.search_ms / in_scripts_peer.search_ms);
        ours_unicode_search.push_back(in_scripts.search_ms);
        less_unicode_search.push_back(in_scripts_peer.search_ms);
        const Round big = RunRound(true, large, true);
        const Round little = RunRound(true, small, true);
        const Round peer = RunRound(false, large, true);
        const Round little_peer = RunRound(false, small, true);
        small_search.push_back(little.search_ms / little_peer.search_ms);
        small_keys.push_back(little.keys_ms / little_peer.keys_ms);
        large_keys.push_back(big.keys_ms / peer.keys_ms);
        ours_small_search.push_back(little.search_ms);
        less_small_search.push_back(little_peer.search_ms);
        ours_small_keys.push_back(little.keys_ms);
        less_small_keys.push_back(little_peer.keys_ms);
        ours_keys.push_back(big.keys_ms);
        less_keys.push_back(peer.keys_ms);
        flat.push_back(big.startup_ms / little.startup_ms);
        startup.push_back(big.startup_ms / peer.startup_ms);
        end.push_back(big.end_ms / peer.end_ms);
        link.push_back(big.link_ms / peer.end_ms);
        ours_link.push_back(big.link_ms);
        search.push_back(big.search_ms / peer.search_ms);
        rss.push_back(big.peak_kb / peer.peak_kb);
        ours_startup.push_back(big.startup_ms);
        small_startup.push_back(little.startup_ms);
        less_startup.push_back(peer.startup_ms);
        ours_end.push_back(big.end_ms);
        less_end.push_back(peer.end_ms);
        ours_search.push_back(big.search_ms);
        less_search.push_back(peer.search_ms);
        ours_rss.push_back(big.peak_kb);
        less_rss.push_back(peer.peak_kb);
    }

    // Whole sessions on manuals with sections, for the menu.
    const Manual small_session =
        MakeManual(prose, kSmallBytes, dir.string(), "small-sections", nullptr, true);
    const Manual large_session =
        MakeManual(prose, kLargeBytes, dir.string(), "large-sections", nullptr, true);
    const Manual huge_session =
        MakeManual(prose, kHugeBytes, dir.string(), "huge-sections", nullptr, true);
    const std::string out_file = (dir / "sent.txt").string();
    std::vector<double> large_to_less, huge_to_less, large_to_small, huge_to_small;
    std::vector<double> small_kb, large_kb, huge_kb, less_large_kb, less_huge_kb, less_small_kb,
        small_to_less;
    for (int round = 0; round < kSessionRounds; ++round) {
        small_kb.push_back(SessionPeakKb(true, small_session, out_file));
        less_small_kb.push_back(SessionPeakKb(false, small_session, out_file));
        small_to_less.push_back(small_kb.back() / less_small_kb.back());
        large_kb.push_back(SessionPeakKb(true, large_session, out_file));
        less_large_kb.push_back(SessionPeakKb(false, large_session, out_file));
        huge_kb.push_back(SessionPeakKb(true, huge_session, out_file));
        less_huge_kb.push_back(SessionPeakKb(false, huge_session, out_file));
        large_to_less.push_back(large_kb.back() / less_large_kb.back());
        huge_to_less.push_back(huge_kb.back() / less_huge_kb.back());
        large_to_small.push_back(large_kb.back() / small_kb.back());
        huge_to_small.push_back(huge_kb.back() / small_kb.back());
    }
    std::filesystem::remove_all(dir);

    std::printf("Large manuals: %zu lines (%zu bytes of prose), an 80 x %d terminal\n", large.lines,
                kLargeBytes, kRows);
    std::printf("  %-44s %10s %10s %8s   %s\n", "", "tome", "less -R", "ratio", "target");
    PrintRow("start-up to first full screen, 10 MB, ms", Median(ours_startup), Median(less_startup),
             Median(startup), "at most 1.00");
    PrintRow("start-up, 10 MB against 100 KB (tome), ms", Median(ours_startup),
             Median(small_startup), Median(flat), "at most 1.05");
    PrintRow("End, ms", Median(ours_end), Median(less_end), Median(end), "at most 0.50");
    PrintRow("a link followed and back (less: G), ms", Median(ours_link), Median(less_end),
             Median(link), "at most 0.50");
    PrintRow("search finding nothing, to the end, ms", Median(ours_search), Median(less_search),
             Median(search), "at most 0.15");
    PrintRow("peak resident memory after End, KB", Median(ours_rss), Median(less_rss), Median(rss),
             "at most 1.00");
    PrintRow("keys panel, first opening (less: h), ms", Median(ours_keys), Median(less_keys),
             Median(large_keys), "");
    PrintRow("100 KB: search finding nothing, ms", Median(ours_small_search),
             Median(less_small_search), Median(small_search), "");
    PrintRow("100 KB: keys panel, first opening, ms", Median(ours_small_keys),
             Median(less_small_keys), Median(small_keys), "");
    PrintRow("10 MB in four scripts: search, ms (less -i)", Median(ours_unicode_search),
             Median(less_unicode_search), Median(unicode_search), "at most 0.15");
    std::printf("  (ratios: medians of the per-round ratios over %d rounds, alternating)\n",
                kRounds);
    std::printf("Peak resident memory over a whole session (a section every %zu lines), KB:\n",
                kSectionLines);
    PrintRow("100 KB", Median(small_kb), Median(less_small_kb), Median(small_to_less), "");
    PrintRow("10 MB", Median(large_kb), Median(less_large_kb), Median(large_to_less),
             "at most 0.80");
    PrintRow("59 MB", Median(huge_kb), Median(less_huge_kb), Median(huge_to_less), "at most 0.80");
    PrintRow("10 MB against 100 KB (tome)", Median(large_kb), Median(small_kb),
             Median(large_to_small), "at most 1.20");
    PrintRow("59 MB against 100 KB (tome)", Median(huge_kb), Median(small_kb),
             Median(huge_to_small), "at most 1.20");
    std::printf("  (medians of the per-round ratios over %d rounds)\n", kSessionRounds);
    std::printf(
        "tome-bind, whole run (medians of 3; targets: 10 MB in at most 0.5 s, linear, "
        "peak memory at most 3 x the source):\n");
    for (int k = 0; k < kBindSizes; ++k)
        std::printf(
            "  %4zu MB: %7.0f ms (%.1f ms per MB), CPU %7.0f ms, peak %7.0f KB (%.2f x the "
            "source)\n",
            sizes[k] / 1'000'000, bind_ms[k], bind_ms[k] / (sizes[k] / 1e6), bind_cpu_ms[k],
            bind_kb[k], bind_kb[k] * 1024 / static_cast<double>(sizes[k]));
}
