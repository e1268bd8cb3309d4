// The reader's program entry: checks the manuscript it carries, starts the
// layers in order on the terminal, runs the text view and ends with exit
// code 0. The host gives the terminal back on every way out.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/timer.h"
#include "console/video.h"
#include "menu/section_menu.h"
#include "output/printing.h"
#include "output/send_to_file.h"
#include "platform/terminal_files.h"
#include "platform/terminal_host.h"
#include "search/text_search.h"
#include "viewer/embedded_image.h"
#include "viewer/image.h"
#include "viewer/viewer.h"

namespace {

std::string_view ProgramName(const char* argv0) {
    std::string_view name = argv0 ? argv0 : "tome";
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tome;

    // A bad manuscript is reported before the screen is touched.
    std::uint8_t* bytes = viewer::EmbeddedImage();
    const std::string problem = viewer::EmbeddedImageProblem(bytes);
    if (!problem.empty()) {
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(ProgramName(argv[0]).size()),
                     ProgramName(argv[0]).data(), problem.c_str());
        return 1;
    }

    std::unique_ptr<platform::TerminalHost> host = platform::TerminalHost::Open();
    host->SetArguments(std::vector<std::string>(argv + 1, argv + argc));

    console::Video video(*host);
    console::Regions regions(video);
    console::Keyboard keyboard(video, regions);
    console::Timer timer(*host);
    video.VideoInit();
    regions.RegionsInit();
    keyboard.KeyboardInit();
    timer.TimerInit();

    viewer::ManuscriptImage image(bytes);
    viewer::Viewer reader(*host, video, regions, keyboard, image);
    menu::SectionMenu section_menu(reader);
    search::TextSearch text_search(reader);
    reader.hooks.RunSectionMenu = [&] { section_menu.RunSectionMenu(); };
    reader.hooks.SearchCommand = [&] { text_search.SearchCommand(); };
    platform::TerminalFiles files;
    platform::TerminalPrinter printer(std::getenv("TOME_LPT1"));
    output::FileSender file_sender(reader, files);
    output::Printing printing(reader, printer);
    reader.hooks.SendToFile = [&] { file_sender.SendToFile(); };
    reader.hooks.PrintCommand = [&] { printing.PrintCommand(); };
    reader.ViewerMain();
    host->Halt(0);
}
