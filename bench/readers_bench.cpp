// The readers for the other targets, for the record: the size of each
// reader beside the Linux one, and the start-up to the first full screen of
// the 64-bit ARM reader under qemu-aarch64 and of the Windows reader under
// wine beside the x86-64 reader natively, with less -R on the same text as
// the peer. Each program runs in the end-to-end harness (an 80 x 25
// pseudo-terminal read back through libvterm); the rounds alternate, and the
// figures are medians. wine runs in a prefix of its own with one server and
// one idle program kept for the run.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/terminal_session.h"

namespace {

namespace fs = std::filesystem;
using tome::e2e::BuildPath;
using tome::e2e::FindOnPath;
using tome::e2e::SessionOptions;
using tome::e2e::TerminalSession;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7, kLines = 200;
constexpr int kTimeoutMs = 60000;

SessionOptions Options(const std::string& program, std::vector<std::string> args = {}) {
    SessionOptions options;
    options.program = program;
    options.args = std::move(args);
    return options;
}

int Quiet(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

struct Subject {
    std::string name;
    SessionOptions options;
    std::string first_line;  // row 1 (less) or row 2 (the readers)
    int first_row;
    std::vector<double> startup_ms;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// From the start to the first line and the bottom row both shown; the
// program is then ended by its Q.
void RunRound(Subject& subject) {
    const Clock::time_point start = Clock::now();
    TerminalSession s(subject.options);
    const bool shown = s.WaitFor(
        [&] {
            return s.RowText(subject.first_row) == subject.first_line && !s.RowText(25).empty();
        },
        kTimeoutMs);
    if (!shown) {
        std::fprintf(stderr, "%s: no first screen\n%s", subject.name.c_str(),
                     s.ScreenText().c_str());
        std::exit(1);
    }
    subject.startup_ms.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    s.Send("q");
    s.WaitForExit(kTimeoutMs);
}

}  // namespace

int main() {
    std::string dir = (fs::temp_directory_path() / "tome-bench-readers-XXXXXX").string();
    if (!mkdtemp(dir.data())) return 1;
    std::ofstream source(dir + "/manual.txt");
    std::ofstream plain(dir + "/plain.txt");
    source << "@title Readers bench\n";
    for (int i = 1; i <= kLines; ++i) {
        source << "Line " << i << " of the readers bench\n";
        plain << "Line " << i << " of the readers bench\n";
    }
    source.close();
    plain.close();

    // The Linux reader as installed: stripped (the cross-built ones are
    // linked without symbols).
    std::printf("Reader sizes, bytes, without symbols:\n");
    const std::string stripped = dir + "/tome-stripped";
    if (Quiet("strip -o " + stripped + " " + BuildPath("tome")) != 0) return 1;
    const auto linux_size = static_cast<double>(fs::file_size(stripped));
    std::printf("  %-16s %10.0f\n", "linux-x86_64", linux_size);
    for (const char* target : {"linux-arm64", "windows-x86_64"}) {
        const fs::path reader = fs::path(BuildPath(std::string("readers/") + target)) /
                                (std::string(target).starts_with("windows") ? "tome.exe" : "tome");
        if (!fs::exists(reader)) continue;
        const auto size = static_cast<double>(fs::file_size(reader));
        std::printf("  %-16s %10.0f  %.2f x the Linux reader\n", target, size, size / linux_size);
    }

    std::vector<Subject> subjects;
    const std::string bind = BuildPath("tome-bind") + " " + dir + "/manual.txt";
    const std::string line1 = "Line 1 of the readers bench";
    if (Quiet(bind + " -o " + dir + "/native") == 0)
        subjects.push_back({"x86-64, native", Options(dir + "/native"), line1, 2, {}});
    Subject less = {
        "less -R (peer)", Options(FindOnPath("less"), {"-R", dir + "/plain.txt"}), line1, 1, {}};
    less.options.env = {{"LESS", ""}, {"LESSOPEN", ""}, {"LESSHISTFILE", "-"}};
    subjects.push_back(less);
    const std::string qemu = FindOnPath("qemu-aarch64");
    if (!qemu.empty() && Quiet(bind + " --target linux-arm64 -o " + dir + "/arm64") == 0)
        subjects.push_back({"arm64, qemu-aarch64", Options(qemu, {dir + "/arm64"}), line1, 2, {}});
    const std::string wine = FindOnPath("wine");
    bool wine_started = false;
    FILE* idle = nullptr;
    if (!wine.empty() && Quiet(bind + " --target windows-x86_64 -o " + dir + "/win.exe") == 0) {
        setenv("WINEPREFIX", (dir + "/wine").c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        unsetenv("DISPLAY");
        fs::create_directories(dir +
                               "/wine");  // the kept server starts only in a folder that is there
        Quiet("wineserver -p");
        wine_started = Quiet(wine + " wineboot -i") == 0;
        // As on Windows, the system's services are up when a reader starts:
        // one idle program keeps them for the run.
        if (wine_started) idle = popen((wine + " cmd >/dev/null 2>&1").c_str(), "w");
        if (wine_started)
            subjects.push_back({"windows, wine", Options(wine, {dir + "/win.exe"}), line1, 2, {}});
    }

    for (int round = 0; round < kRounds; ++round)
        for (Subject& subject : subjects) RunRound(subject);
    if (wine_started) Quiet("wineserver -k");
    if (idle) pclose(idle);
    fs::remove_all(dir);

    std::printf("Start-up to the first full screen (80 x 25, %d lines), median of %d rounds:\n",
                kLines, kRounds);
    const double native = subjects.empty() ? 0 : Median(subjects[0].startup_ms);
    for (const Subject& subject : subjects) {
        const double ms = Median(subject.startup_ms);
        std::printf("  %-22s %9.1f ms  %6.2f x native\n", subject.name.c_str(), ms,
                    native > 0 ? ms / native : 0);
    }
    return 0;
}
