// The reader's program entry: checks the manuscript it carries, starts the
// layers in order on the terminal, runs the text view and ends with exit
// code 0. The host gives the terminal back on every way out.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/timer.h"
#include "console/video.h"
#include "launch/exec.h"
#include "launch/launcher.h"
#include "launch/swap.h"
#include "menu/section_menu.h"
#include "platform/drives.h"
#include "platform/expanded_memory.h"
#include "platform/memory_arena.h"
#include "platform/terminal_host.h"
#include "platform/terminal_program_start.h"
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

    // The manuscript is read and changed in the arena, the memory a child's
    // run swaps out; the embedded block's pages go back to the system.
    platform::MemoryArena arena(viewer::kImageSize);
    std::copy(bytes, bytes + viewer::kImageSize, arena.Base());
    arena.SetUsed(viewer::kImageSize);
    platform::ForgetPages(bytes, viewer::kImageSize);
    viewer::ManuscriptImage image(arena.Base());
    viewer::Viewer reader(*host, video, regions, keyboard, image);

    platform::PosixDrives drives;
    platform::EmulatedExpandedMemory ems(
        platform::EmulatedExpandedMemory::KilobytesFromEnvironment());
    platform::TerminalProgramStart program_start(*host);
    launch::SwapExecutor swap(*host, drives, ems, arena, program_start);
    swap.InstallExitHandler();
    launch::ExecFrontEnd exec(drives, program_start, arena);
    swap.FillHooks(exec.hooks);

    menu::SectionMenu section_menu(reader);
    search::TextSearch text_search(reader);
    launch::Launcher launcher(reader, exec, program_start);
    reader.hooks.RunSectionMenu = [&] { section_menu.RunSectionMenu(); };
    reader.hooks.SearchCommand = [&] { text_search.SearchCommand(); };
    reader.hooks.PickProgramLink = [&] { launcher.PickProgramLink(); };
    reader.ViewerMain();
    host->Halt(0);
}
