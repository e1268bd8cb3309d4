// The headless soak: a million random keys against the built-in guide and
// against a large manuscript, the reader assembled as the program entry
// assembles it, on the headless platform, checked after every key:
//   - the view in range: the top line within the manuscript, the sideways
//     shift within its limit, the row count the screen's;
//   - in the text view, the title row and the text area match a fresh redraw
//     of the same view by a second reader;
//   - no growth in memory once the soak has warmed up.
// A Q ends the reader; it is started again. Prints keys per second, the
// resident memory after a tenth of the keys and at the end, and the peak of
// the whole process (both manuscripts, the writer that bound them, the
// second reader); exits with 1 at the first broken invariant.
//
//   tome-bench-soak [KEYS]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/platform.h"
#include "reader/reader.h"
#include "viewer/image.h"
#include "writer/coding/image_writer.h"
#include "writer/source/source_parser.h"

namespace {

using namespace tome;
namespace scan = console::scan;

// The reader as the program entry assembles it, on the headless platform,
// with every command hook counted while it runs: whatever the reader wires
// into its hooks is soaked with the rest.
// Counts `depth` up while `hook` runs.
template <typename Result>
void CountDepth(std::function<Result()>& hook, int& depth) {
    if (!hook) return;
    hook = [&depth, inner = hook] {
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{++depth};
        return inner();
    };
}

struct SoakReader {
    explicit SoakReader(const std::uint8_t* bytes) : reader(platform.services(), bytes) {
        viewer::CommandHooks& hooks = reader.viewer.hooks;
        CountDepth(hooks.RunSectionMenu, depth);
        CountDepth(hooks.SearchCommand, depth);
        CountDepth(hooks.RepeatSearch, depth);
        CountDepth(hooks.SendToFile, depth);
        CountDepth(hooks.PrintCommand, depth);
        CountDepth(hooks.PickProgramLink, depth);
    }

    platform::HeadlessPlatform platform;
    reader::Reader reader;
    viewer::ManuscriptImage& image = reader.image;
    viewer::Viewer& viewer = reader.viewer;
    int depth = 0;  // inside a command above the text view
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::uint8_t> Bind(const std::string& source, const std::string& file) {
    writer::Manuscript manuscript;
    writer::Diagnostics errors;
    std::vector<std::uint8_t> image;
    if (!writer::ParseSource(source, file, manuscript, errors) ||
        !writer::BuildImage(manuscript, image, errors)) {
        std::fprintf(
            stderr, "soak: %s does not bind: %s\n", file.c_str(),
            errors.kept().empty() ? "?" : writer::FormatDiagnostic(errors.kept()[0]).c_str());
        std::exit(1);
    }
    return image;
}

// A prose line that is text as it stands: printable ASCII, no codes.
bool Plain(const std::string& line) {
    if (line.empty() || line.size() > 200 || line[0] == '@' || line[0] == '[' || line[0] == '-')
        return false;
    for (char c : line)
        if (c < ' ' || c > '}' || c == '{') return false;
    return true;
}

// 16800 lines in 56 sections: a thousand lines of prose, each followed by
// three empty lines, then empty lines.
std::vector<std::uint8_t> LargeManuscript() {
    std::istringstream prose(ReadFile(TOME_BENCH_PROSE));
    std::vector<std::string> lines;
    for (std::string line; std::getline(prose, line);)
        if (Plain(line)) lines.push_back(line);
    std::string source = "@title A large manuscript\n";
    constexpr int kLines = 16800, kSections = 56;
    for (int n = 0; n < kLines; ++n) {
        if (n % (kLines / kSections) == 0)
            source += "@section Part " + std::to_string(n / (kLines / kSections) + 1) + "\n";
        const std::string& text = lines[static_cast<std::size_t>(n / 4) % lines.size()];
        source += (n % 4 == 0 && n / 4 < 1000 ? text : std::string()) + "\n";
    }
    return Bind(source, "large.txt");
}

long CurrentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

long PeakKilobytes() {
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Under AddressSanitizer the resident memory grows by design (freed blocks
// held back, the stacks of new allocations kept): there the soak looks for
// faults, and leaks are the sanitizer's to report.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryChecked = false;
#else
constexpr bool kMemoryChecked = true;
#endif

[[noreturn]] void Broken(const char* name, long key, const std::string& what) {
    std::fprintf(stderr, "soak %s: key %ld: %s\n", name, key, what.c_str());
    std::exit(1);
}

// The keys of the text view, the section menu, the search prompt and the
// commands behind T, P and X; Q rarely, so that the reader ends now and then.
// Returns the key when it is an ordinary one, otherwise 0.
std::uint8_t PushRandomKey(platform::HeadlessKeys& keys, std::mt19937& random) {
    static const std::uint8_t kExtended[] = {
        scan::kDown, scan::kUp,       scan::kPgDn,      scan::kPgUp,     scan::kHome,
        scan::kEnd,  scan::kCtrlPgUp, scan::kCtrlPgDn,  scan::kLeft,     scan::kRight,
        scan::kF10,  scan::kShiftTab, scan::kCtrlRight, scan::kCtrlLeft, scan::kAltC,
        scan::kDown, scan::kPgDn,     scan::kDown,      scan::kPgDn,     scan::kUp};
    static const char kPlain[] = "      \t\r\r\x1b\x1bMMFFRRIiaeontsx*TPXjjkkbb<>/nh?\x0c";
    const unsigned roll = random() % 1000;
    if (roll >= 1 && roll < 600) {
        keys.PushExtended(kExtended[random() % sizeof kExtended]);
        return 0;
    }
    const std::uint8_t key =
        roll == 0 ? 'Q' : static_cast<std::uint8_t>(kPlain[random() % (sizeof kPlain - 1)]);
    keys.PushKey(key);
    return key;
}

// The info panel and the panel of keys wait for a key on top of the page.
bool OpensPanel(std::uint8_t key) {
    return key == 'I' || key == 'i' || key == 'H' || key == 'h' || key == '?';
}

// The title row and the text area of `reader` against a fresh redraw of the
// same view; highlighted search hits are not redrawn and are left out.
std::string ScreenDifference(SoakReader& reader, SoakReader& fresh) {
    fresh.viewer.view = reader.viewer.view;
    fresh.viewer.colours.ApplyColourScheme(reader.image.colourScheme());
    fresh.viewer.colours.SetMessageAttr();
    fresh.viewer.status.DrawBars();
    fresh.viewer.page.DrawPage();
    const platform::Display& shown = reader.platform.display;
    const platform::Display& redrawn = fresh.platform.display;
    // The search paints its hit black on cyan, or black on grey on a
    // monochrome screen.
    const std::uint8_t hit = reader.viewer.video.IsColourScreen() ? 0x30 : 0x70;
    for (int row = 1; row < shown.Rows(); ++row) {
        for (int col = 1; col <= platform::kScreenColumns; ++col) {
            if (shown.AttrAt(col, row) == hit) continue;
            if (shown.CharAt(col, row) != redrawn.CharAt(col, row) ||
                (row > 1 && shown.AttrAt(col, row) != redrawn.AttrAt(col, row)))
                return "row " + std::to_string(row) + " is not what a redraw shows:\n  " +
                       shown.RowText(row) + "\n  " + redrawn.RowText(row);
        }
    }
    return {};
}

struct Figures {
    double keys_per_second;
    long restarts;
    long checked;
    long settled_kb, final_kb;  // resident after a tenth of the keys, and at the end
};

Figures Soak(const char* name, std::vector<std::uint8_t> bytes, long keys) {
    std::vector<std::uint8_t> fresh_bytes = bytes;
    SoakReader reader(bytes.data());
    SoakReader fresh(fresh_bytes.data());
    fresh.viewer.hooks = {};  // straight to the first page, without the menu
    fresh.viewer.StartViewer();
    std::mt19937 random(12);
    long pushed = 0, checked = 0, restarts = 0, settled_kb = 0;
    std::uint8_t last = 0;
    const int lines = reader.image.lineCount();

    reader.platform.on_idle = [&](platform::HeadlessPlatform& platform) {
        if (pushed == keys) return;
        const viewer::ViewState& view = reader.viewer.view;
        if (view.topLine < 1 || view.topLine > lines || view.topIndex != view.topLine - 1)
            Broken(name, pushed, "top line " + std::to_string(view.topLine) + " out of range");
        if (view.hOffset > 185) Broken(name, pushed, "shifted beyond the limit");
        if (view.screenRows != platform.display.Rows())
            Broken(name, pushed, "row count not the screen's");
        // The text view waits for a key: not inside a command or a panel.
        if (reader.depth == 0 && !OpensPanel(last)) {
            const std::string difference = ScreenDifference(reader, fresh);
            if (!difference.empty()) Broken(name, pushed, difference);
            ++checked;
        }
        platform.display.ClearVideoCalls();
        platform.display.ClearPortLog();
        platform.display.TakeScrolls();
        platform.clock.ClearDelays();
        if (pushed == keys / 10) settled_kb = CurrentKilobytes();
        if (kMemoryChecked && pushed > keys / 10 && pushed % 10000 == 0 &&
            CurrentKilobytes() > settled_kb + 256)
            Broken(name, pushed,
                   "memory grew from " + std::to_string(settled_kb) + " KB to " +
                       std::to_string(CurrentKilobytes()) + " KB");
        last = PushRandomKey(platform.keys, random);
        ++pushed;
    };

    const auto start = std::chrono::steady_clock::now();
    while (pushed < keys) {
        try {
            reader.viewer.ViewerMain();
        } catch (const platform::ProgramEnded&) {
        } catch (const platform::ScriptExhausted&) {
            break;
        }
        reader.depth = 0;
        ++restarts;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {static_cast<double>(pushed) / seconds, restarts - 1, checked, settled_kb,
            CurrentKilobytes()};
}

}  // namespace

int main(int argc, char** argv) {
    const long keys = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::string guide = TOME_GUIDE;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> image;
    } cases[] = {{"guide", Bind(ReadFile(guide), guide)}, {"large", LargeManuscript()}};

    std::printf("headless soak: %ld random keys each, every invariant checked after every key\n",
                keys);
    std::printf("%-32s %8s %9s %14s %10s %10s %8s\n", "", "keys/s", "restarts", "redraws equal",
                "KB at 10%", "KB at end", "peak KB");
    for (Case& c : cases) {
        viewer::ManuscriptImage image(c.image.data());
        const Figures f = Soak(c.name, c.image, keys);
        char label[64];
        std::snprintf(label, sizeof label, "%s (%d lines, %d sections)", c.name, image.lineCount(),
                      image.sectionCount());
        std::printf("%-32s %8.0f %9ld %14ld %10ld %10ld %8ld\n", label, f.keys_per_second,
                    f.restarts, f.checked, f.settled_kb, f.final_kb, PeakKilobytes());
    }
    return 0;
}
