#include "reader/reader.h"

#include "platform/memory_arena.h"

namespace tome::reader {

Reader::Reader(platform::Services services_, const std::uint8_t* manuscript)
    : services(services_),
      image(services_.arena.Hold(manuscript, viewer::kImageSize)),
      video(services_.display),
      regions(video),
      keyboard(video, regions, services_.keys),
      timer(services_.display, services_.exit),
      viewer(services_, video, regions, keyboard, image),
      section_menu(viewer),
      text_search(viewer),
      file_sender(viewer),
      printing(viewer),
      swap(services_),
      exec(services_),
      launcher(viewer, exec) {
    video.VideoInit();
    regions.RegionsInit();
    keyboard.KeyboardInit();
    timer.TimerInit();
    swap.InstallExitHandler();
    swap.FillHooks(exec.hooks);
    viewer.hooks.RunSectionMenu = [this] { section_menu.RunSectionMenu(); };
    viewer.hooks.SearchCommand = [this] { return text_search.SearchCommand(); };
    viewer.hooks.RepeatSearch = [this] { text_search.RepeatCommand(); };
    viewer.hooks.SendToFile = [this] { file_sender.SendToFile(); };
    viewer.hooks.PrintCommand = [this] { printing.PrintCommand(); };
    viewer.hooks.PickProgramLink = [this] { launcher.PickProgramLink(); };
    viewer.hooks.HasProgramLinks = [this] { return launch::HasLinkLines(viewer.decoder); };
}

}  // namespace tome::reader
