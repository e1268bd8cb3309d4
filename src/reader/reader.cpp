/*
 * Assembles the reader from platform services: the manuscript placed in the arena, the console
 * parts and the viewer built on it, and each command object given a context struct cut from the
 * viewer. The constructor then starts the console parts and the swap executor and wires the
 * commands into viewer.hooks as lambdas, so the viewer reaches them only through those hooks.
 * OpenAt adds one more hook, which the viewer runs when it opens its text.
 */
#include "reader/reader.h"

#include <utility>

#include "platform/memory_arena.h"

namespace tome::reader {

menu::MenuContext MenuContextOf(viewer::Viewer& v) {
    // The quit lambda captures the viewer by reference, so the viewer must outlive whoever uses
    // this context.
    return {.display = v.services.display,
            .video = v.video,
            .regions = v.regions,
            .keyboard = v.keyboard,
            .image = v.image,
            .view = v.view,
            .page = v.page,
            .status = v.status,
            .adapterClass = v.AdapterClass(),
            .titleWidth = v.titleWidth,
            .quit = [&v] { v.Quit(); }};
}

search::SearchContext SearchContextOf(viewer::Viewer& v) {
    return {.image = v.image,
            .decoder = v.decoder,
            .drawer = v.drawer,
            .view = v.view,
            .page = v.page,
            .status = v.status,
            .colours = v.colours,
            .video = v.video,
            .regions = v.regions,
            .keyboard = v.keyboard,
            .clock = v.services.clock};
}

// rangeChosen hands the output's chosen range to the text search, so a repeat search then runs
// within it.
output::OutputContext OutputContextOf(viewer::Viewer& v, search::TextSearch& search) {
    return {.image = v.image,
            .decoder = v.decoder,
            .view = v.view,
            .page = v.page,
            .status = v.status,
            .colours = v.colours,
            .video = v.video,
            .keyboard = v.keyboard,
            .display = v.services.display,
            .rangeChosen = [&search](const viewer::LineRange& range) { search.SetRange(range); }};
}

launch::LaunchContext LaunchContextOf(viewer::Viewer& v) {
    return {.decoder = v.decoder,
            .drawer = v.drawer,
            .view = v.view,
            .page = v.page,
            .status = v.status,
            .video = v.video,
            .regions = v.regions,
            .keyboard = v.keyboard,
            .display = v.services.display,
            .leaveScreen = [&v] { v.LeaveScreen(); },
            .enterScreen = [&v] { v.EnterScreen(); }};
}

// The comma expression holds the manuscript in the arena before the delegated constructor reads
// the arena's base and used size for the image.
Reader::Reader(platform::Services services_, const std::uint8_t* manuscript, std::size_t size)
    : Reader((services_.arena.Hold(manuscript, size), services_)) {}

// Members are built in their declared order, which these initializers follow. text_search comes
// before file_sender and printing, whose output contexts refer to it, and exec comes before
// launcher.
Reader::Reader(platform::Services services_)
    : services(services_),
      image(services_.arena.Base(), services_.arena.Used()),
      video(services_.display),
      regions(video),
      keyboard(video, regions, services_.keys),
      timer(services_.display, services_.exit),
      viewer(services_, video, regions, keyboard, image),
      section_menu(MenuContextOf(viewer)),
      text_search(SearchContextOf(viewer)),
      file_sender(OutputContextOf(viewer, text_search), services_.files),
      printing(OutputContextOf(viewer, text_search), services_.printer, services_.clock),
      swap(services_),
      exec(services_),
      launcher(LaunchContextOf(viewer), exec, services_.program_start) {
    // The image gives its pages back to the arena through this lambda, which refers to the
    // reader's own services member.
    image.SetPageRelease([&arena = services.arena](const std::uint8_t* data, std::size_t size) {
        arena.LetGo(data, size);
    });
    video.VideoInit();
    regions.RegionsInit();
    keyboard.KeyboardInit();
    timer.TimerInit();
    swap.InstallExitHandler();
    swap.FillHooks(exec.hooks);
    // Each hook captures this. The deleted copy constructor leaves no implicit move, so the reader
    // cannot be copied or moved away from where the hooks point.
    viewer.hooks.RunSectionMenu = [this] { section_menu.RunSectionMenu(); };
    viewer.hooks.SearchCommand = [this] { return text_search.SearchCommand(); };
    viewer.hooks.RepeatSearch = [this] { text_search.RepeatCommand(); };
    viewer.hooks.FindCommand = [this](bool backward) { text_search.FindCommand(backward); };
    viewer.hooks.FindAgain = [this](bool reverse) { text_search.FindAgain(reverse); };
    viewer.hooks.SendToFile = [this] { file_sender.SendToFile(); };
    viewer.hooks.PrintCommand = [this] { printing.PrintCommand(); };
    viewer.hooks.PickProgramLink = [this] { launcher.PickProgramLink(); };
    viewer.hooks.HasProgramLinks = [this] { return launch::HasLinkLines(viewer.decoder); };
    // A Unicode manual's prompts give names in UTF-8.
    services.files.namesInUtf8 = image.IsUnicode();
    // A manual whose text flows takes the terminal's width; the others keep
    // the standard 80 columns.
    if (image.flowCount() > 0) services.display.FollowWidth();
}

void Reader::OpenAt(StartPlace place) {
    // This only stores the hook; the viewer runs it later. The page and bars are drawn before
    // FindFirst, whose search, with no previous hit, starts from the top line just set.
    viewer.hooks.OpenStartPlace = [this, place = std::move(place)] {
        viewer.view.SetTop(place.top);
        viewer.page.DrawPage();
        viewer.status.DrawBars();
        if (!place.search.empty()) text_search.FindFirst(place.search);
        return true;
    };
}

}  // namespace tome::reader
