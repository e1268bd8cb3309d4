// The launching figures. A bound manuscript with one program link runs in
// the end-to-end harness; the link starts this same program as the child,
// which notes the moment it starts, the reader's resident memory and the
// moment it ends. Measured: X to the child's start, the child's end to the
// page redrawn, and the reader's resident memory before and while the child
// runs, for a direct run (-S), a swap to a file and a swap to emulated
// expanded memory; less -R's shell escape (!) on the same text beside them.
// Medians of several rounds. A round whose child did not start (or left no
// note) is counted as a failure and gives no figure; any failure makes the
// bench end unsuccessfully.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"

namespace {

using tome::e2e::BoundReader;
using tome::e2e::SessionOptions;
using tome::e2e::TerminalSession;

constexpr int kRounds = 7;
constexpr const char* kCaption = "Run the child";
constexpr const char* kBelow = "Text below the link";

double NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
    return 0;
}

// The process that started the child: its parent, or the parent's parent
// when that is the shell less starts it through.
pid_t Starter() {
    const pid_t parent = getppid();
    std::ifstream stat("/proc/" + std::to_string(parent) + "/stat");
    std::string pid, name, state;
    pid_t grandparent = 0;
    stat >> pid >> name >> state >> grandparent;
    return name == "(sh)" || name == "(dash)" || name == "(bash)" ? grandparent : parent;
}

// The child: its start, its starter's resident memory, its end.
int RunAsChild(const std::string& dir) {
    const double start = NowMs();
    const double rss = ResidentKb(Starter());
    std::ofstream(dir + "/child") << std::fixed << start << " " << rss << " " << NowMs() << "\n";
    return 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The alternate screen has been entered again since `text` was written.
bool ScreenTakenAfter(const TerminalSession& s, const char* text) {
    const std::size_t at = s.Output().rfind(text);
    return at != std::string::npos && s.Output().find("\033[?1049h", at) != std::string::npos &&
           s.AltScreen();
}

struct Figures {
    std::vector<double> to_start, to_page, rss_before, rss_during;
    int failures = 0;
};

struct ChildNote {
    double start = 0, rss = 0, end = 0;
};

// The page is back (or the wait for it gave up): the child's note, when it
// started and wrote one, is taken into the figures; else the round failed.
// The program quits.
void EndRound(TerminalSession& s, const std::string& dir, bool page_back, double pressed,
              double rss_before, Figures& f) {
    const double redrawn = NowMs();
    ChildNote note;
    const bool noted =
        static_cast<bool>(std::ifstream(dir + "/child") >> note.start >> note.rss >> note.end);
    std::filesystem::remove(dir + "/child");
    if (page_back && noted && note.start >= pressed && note.end >= note.start &&
        redrawn >= note.end) {
        f.to_start.push_back(note.start - pressed);
        f.to_page.push_back(redrawn - note.end);
        f.rss_before.push_back(rss_before);
        f.rss_during.push_back(note.rss);
    } else {
        ++f.failures;
    }
    s.Send("q");
    s.WaitForExit();
}

// One round of the reader: X, the child runs, the page comes back.
void ReaderRound(const std::string& reader, const std::string& dir, const std::string& ems,
                 Figures& f) {
    SessionOptions options;
    options.program = reader;
    options.env["PATH"] = dir + ":/usr/bin:/bin";
    options.env["TOME_SWAP_DIR"] = dir;
    if (!ems.empty()) options.env["TOME_EMS_KB"] = ems;
    TerminalSession s(options);
    if (!s.WaitForText(kBelow)) {
        ++f.failures;
        return;
    }
    s.Settle(100);
    const double rss_before = ResidentKb(s.Pid());
    const double pressed = NowMs();
    s.Send("x");
    const bool started = s.WaitFor([&] { return std::filesystem::exists(dir + "/child"); });
    const bool back = started && s.WaitFor([&] {
        return ScreenTakenAfter(s, "Executing") && s.RowText(2) == std::string(" ") + kCaption;
    });
    EndRound(s, dir, back, pressed, rss_before, f);
}

// One round of less: "!" and the command, the child runs, less asks for
// Return; the page comes back after it.
void LessRound(const std::string& text, const std::string& dir, Figures& f) {
    SessionOptions options;
    options.program = "/usr/bin/less";
    options.args = {"-R", text};
    options.env = {{"LESS", ""},
                   {"LESSOPEN", ""},
                   {"LESSHISTFILE", "-"},
                   {"SHELL", "/bin/sh"},
                   {"PATH", dir + ":/usr/bin:/bin"}};
    TerminalSession s(options);
    if (!s.WaitForText(kBelow)) {
        ++f.failures;
        return;
    }
    s.Settle(100);
    const double rss_before = ResidentKb(s.Pid());
    s.Send("!benchchild --child " + dir);
    s.Settle(50);
    const double pressed = NowMs();
    s.Send("\r");
    const bool started = s.WaitFor([&] { return std::filesystem::exists(dir + "/child"); });
    bool back = started && s.WaitForText("(press RETURN)");
    if (back) {
        s.Send("\r");
        back = s.WaitFor(
            [&] { return ScreenTakenAfter(s, "(press RETURN)") && s.RowText(1) == kCaption; });
    }
    EndRound(s, dir, back, pressed, rss_before, f);
}

void Print(const char* name, const Figures& f) {
    if (f.to_start.empty()) {
        std::printf("  %-24s %10s", name, "no figures");
    } else {
        std::printf("  %-24s %10.2f %10.2f %10.0f %10.0f", name, Median(f.to_start),
                    Median(f.to_page), Median(f.rss_before), Median(f.rss_during));
    }
    if (f.failures > 0) std::printf("   %d failed: the child did not start", f.failures);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--child") return RunAsChild(argv[2]);

    std::string pattern = (std::filesystem::temp_directory_path() / "tome-bench-launch-XXXXXX");
    const std::string dir = mkdtemp(pattern.data());
    std::filesystem::create_symlink(std::filesystem::canonical("/proc/self/exe"),
                                    dir + "/benchchild");
    const std::string link = "-P:BENCHCHILD --child " + dir + "] " + kCaption + "\n";
    BoundReader swapped("@title Launch bench\n[X" + link + kBelow + "\n");
    BoundReader direct("@title Launch bench\n[X -S " + link + kBelow + "\n");
    const std::string text = dir + "/text.txt";
    std::ofstream(text) << kCaption << "\n" << kBelow << "\n";

    Figures run_direct, to_file, to_ems, less;
    for (int round = 0; round < kRounds; ++round) {
        ReaderRound(direct.path(), dir, "", run_direct);
        ReaderRound(swapped.path(), dir, "", to_file);
        ReaderRound(swapped.path(), dir, "1024", to_ems);
        LessRound(text, dir, less);
    }
    std::printf("Medians of %d rounds; times in ms, resident memory in KB\n", kRounds);
    std::printf("  %-24s %10s %10s %10s %10s\n", "", "to start", "to page", "RSS before",
                "RSS during");
    Print("tome, direct (-S)", run_direct);
    Print("tome, swap file", to_file);
    Print("tome, expanded memory", to_ems);
    Print("less -R, shell escape", less);
    std::filesystem::remove_all(dir);
    const int failures = run_direct.failures + to_file.failures + to_ems.failures + less.failures;
    if (failures > 0)
        std::fprintf(stderr, "%d rounds failed: their figures are left out\n", failures);
    return failures > 0 ? 1 : 0;
}
