// The menu filter's figure: on a manual of 10,000 sections, the time and
// the CPU a keystroke on the filter line takes to narrow the menu and draw
// it again, in process on the headless platform (the terminal's share, the
// changed cells of one screen, is the same for any menu).
//
//   tome-bench-menu
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/headless/platform.h"
#include "reader/reader.h"
#include "writer/coding/image_writer.h"
#include "writer/source/source_parser.h"

namespace {

using namespace tome;
using Clock = std::chrono::steady_clock;

constexpr int kSections = 10000;
constexpr int kRounds = 25;
constexpr const char* kTyped = "topic 12";  // then as many Backspaces

struct Figures {
    double wall_ms, cpu_ms;
};

// The menu opened, then `keys`, then Esc twice; the time from start-up on.
Figures RunMenu(const std::vector<std::uint8_t>& image, const std::string& keys) {
    std::vector<std::uint8_t> bytes = image;
    platform::HeadlessPlatform host;
    reader::Reader assembled(host.services(), bytes.data(), bytes.size());
    host.keys.PushKeys(keys);
    host.keys.PushKey(console::kKeyEsc);
    host.keys.PushKey(console::kKeyEsc);
    const Clock::time_point start = Clock::now();
    const std::clock_t cpu = std::clock();
    assembled.viewer.StartViewer();
    return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
            1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC};
}

}  // namespace

int main() {
    std::string source = "@title Ten thousand sections\n";
    for (int i = 1; i <= kSections; ++i)
        source += "@section Topic " + std::to_string(i) + " of the bench manual\nA line.\n";
    writer::Manuscript manuscript;
    writer::Diagnostics errors;
    std::vector<std::uint8_t> bytes;
    if (!writer::ParseSource(source, "menu.txt", manuscript, errors) ||
        !writer::BuildImage(manuscript, bytes, errors)) {
        std::fprintf(stderr, "%s\n", writer::FormatDiagnostic(errors.kept()[0]).c_str());
        return 1;
    }
    std::string keys = "/";
    const std::string round = std::string(kTyped) + std::string(std::string(kTyped).size(), '\b');
    for (int i = 0; i < kRounds; ++i) keys += round;
    const int keystrokes = kRounds * static_cast<int>(round.size());

    const Figures open = RunMenu(bytes, "/");
    const Figures typing = RunMenu(bytes, keys);
    const double wall = (typing.wall_ms - open.wall_ms) / keystrokes;
    const double cpu = (typing.cpu_ms - open.cpu_ms) / keystrokes;
    std::printf(
        "menu filter on %d sections, %d keystrokes:\n"
        "  opening the menu and the filter line  %.2f ms\n"
        "  a keystroke                           %.3f ms, %.3f ms of CPU, %.4f ms per thousand "
        "sections\n",
        kSections, keystrokes, open.wall_ms, wall, cpu, cpu / (kSections / 1000.0));
    return 0;
}
