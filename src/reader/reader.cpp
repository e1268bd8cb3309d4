#include "reader/reader.h"

namespace tome::reader {

Reader::Reader(platform::Services services_, viewer::ManuscriptImage& image)
    : services(services_),
      video(services_.display),
      regions(video),
      keyboard(video, regions, services_.keys),
      timer(services_.display, services_.exit),
      viewer(services_, video, regions, keyboard, image),
      section_menu(viewer),
      text_search(viewer),
      file_sender(viewer),
      printing(viewer) {
    video.VideoInit();
    regions.RegionsInit();
    keyboard.KeyboardInit();
    timer.TimerInit();
    viewer.hooks.RunSectionMenu = [this] { section_menu.RunSectionMenu(); };
    viewer.hooks.SearchCommand = [this] { return text_search.SearchCommand(); };
    viewer.hooks.RepeatSearch = [this] { text_search.RepeatCommand(); };
    viewer.hooks.SendToFile = [this] { file_sender.SendToFile(); };
    viewer.hooks.PrintCommand = [this] { printing.PrintCommand(); };
}

}  // namespace tome::reader
