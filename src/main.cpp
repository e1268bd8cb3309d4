// The reader's program entry: checks the manuscript it carries, starts the
// layers in order on the terminal (or the Windows console), runs the text
// view and ends with exit code 0. The platform gives the terminal back on
// every way out. Into a pipe or a file it writes the manuscript as plain
// text instead.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output/plain_text.h"
#include "platform/host.h"
#include "platform/memory_arena.h"
#include "platform/standard_output.h"
#include "reader/deep_link.h"
#include "reader/reader.h"
#include "reader/text_width.h"
#include "reader/usage.h"
#include "viewer/colours.h"
#include "viewer/embedded_image.h"
#include "viewer/image.h"
#include "viewer/line_decode.h"

namespace {

// A deep link that names nothing in the manual, or lacks its value; a text
// width that is no number of columns.
constexpr int kUsageError = 2;

std::string_view ProgramName(const char* argv0) {
    std::string_view name = argv0 ? argv0 : "tome";
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

void ReportProblem(const char* argv0, const std::string& problem) {
    const std::string_view name = ProgramName(argv0);
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(name.size()), name.data(), problem.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tome;

    // --help and --version are answered without the screen.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const auto information = reader::InformationFor(ProgramName(argv[0]), arguments)) {
        std::fputs(information->c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    int text_width = viewer::kDefaultTextWidth;
    if (const std::string problem =
            reader::TakeTextWidth(arguments, std::getenv("TOME_TEXT_WIDTH"), text_width);
        !problem.empty()) {
        ReportProblem(argv[0], problem);
        return kUsageError;
    }
    reader::DeepLink link;
    if (const std::string problem = reader::TakeDeepLink(arguments, link); !problem.empty()) {
        ReportProblem(argv[0], problem);
        return kUsageError;
    }

    // A bad manuscript is reported before the screen is touched. A standard
    // image is held where it was loaded, or where the host cannot, copied
    // into the arena, and the embedded block's pages go back to the system;
    // a large one is mapped from the reader's file in place.
    std::uint8_t* block = viewer::EmbeddedImage();
    platform::MemoryArena manuscript;
    viewer::AppendedImage appended;
    std::string problem;
    // A large image is read once through at start-up and as a pipe's text:
    // the pages passed go back.
    const viewer::PageRelease release = [&manuscript](const std::uint8_t* data, std::size_t size) {
        manuscript.LetGo(data, size);
    };
    if (!viewer::ReadAppendedPlace(block, appended)) {
        problem = viewer::EmbeddedImageProblem(block, viewer::kImageSize);
        if (problem.empty() &&
            !manuscript.HoldInPlace(block, viewer::kImageSize, viewer::kImageRoom)) {
            manuscript.Hold(block, viewer::kImageSize);
            platform::ForgetPages(block, viewer::kImageSize);
        }
    } else if (!manuscript.HoldProgramPart(appended.offset, static_cast<std::size_t>(appended.size),
                                           problem)) {
        problem = "the manuscript appended to this reader cannot be read: " + problem;
    } else {
        problem = viewer::EmbeddedImageProblem(manuscript.Base(), manuscript.Used(), release);
    }
    if (!problem.empty()) {
        ReportProblem(argv[0], problem);
        return 1;
    }
    reader::StartPlace place;
    if (link.Given()) {
        const viewer::ManuscriptImage image(manuscript.Base(), manuscript.Used());
        if (const std::string bad = reader::ResolveDeepLink(link, image, place); !bad.empty()) {
            ReportProblem(argv[0], bad);
            return kUsageError;
        }
    }

    // Into a pipe or a file the manuscript goes as plain text; an argument
    // that is no colour number is answered there as on the screen.
    if (!platform::StandardOutputIsTerminal()) {
        if (const std::string message = viewer::ColourArgumentMessage(arguments);
            !message.empty()) {
            std::fputs(message.c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        viewer::ManuscriptImage image(manuscript.Base(), manuscript.Used());
        image.SetPageRelease(release);
        viewer::LineDecoder decoder(image);
        const bool written =
            place.section != 0
                ? output::WriteSectionText(decoder, place.section, platform::WriteStandardOutput)
                : output::WritePlainText(decoder, platform::WriteStandardOutput);
        if (written) return 0;
        if (const std::string failure = platform::StandardOutputFailure(); !failure.empty())
            ReportProblem(argv[0], "standard output: " + failure);
        return 1;
    }

    std::unique_ptr<platform::Host> host = platform::OpenHost();
    const platform::Services services = host->services();
    services.command_line.SetArguments(arguments);
    services.arena.TakeOver(manuscript);
    reader::Reader reader(services);
    reader.viewer.flow.SetCap(text_width);
    if (link.Given()) reader.OpenAt(place);
    reader.viewer.ViewerMain();
    services.exit.Halt(0);
}
