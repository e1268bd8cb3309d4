// The reader assembled around a set of platform services: the manuscript
// copied into the platform's arena (the memory a child's run swaps out), the
// console toolkit started as the program starts it, the text view, the swap
// executor's exit handler, and the commands above the view wired into its
// hooks. The program entry builds it on the terminal, the tests on the
// headless platform.
#pragma once

#include <cstdint>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/timer.h"
#include "console/video.h"
#include "launch/exec.h"
#include "launch/launcher.h"
#include "launch/swap.h"
#include "menu/section_menu.h"
#include "output/printing.h"
#include "output/send_to_file.h"
#include "platform/services.h"
#include "reader/deep_link.h"
#include "search/text_search.h"
#include "viewer/image.h"
#include "viewer/viewer.h"

namespace tome::reader {

// Each command gets the parts of the view it works with. A range chosen for
// an output is the one a repeat search goes on in.
menu::MenuContext MenuContextOf(viewer::Viewer& v);
search::SearchContext SearchContextOf(viewer::Viewer& v);
output::OutputContext OutputContextOf(viewer::Viewer& v, search::TextSearch& search);
launch::LaunchContext LaunchContextOf(viewer::Viewer& v);

class Reader {
  public:
    // `manuscript`: the image's `size` bytes (either form), copied into the
    // arena; the reader reads and changes the copy.
    Reader(platform::Services services, const std::uint8_t* manuscript,
           std::size_t size = viewer::kImageSize);
    // The arena holds the image already, addressed in place.
    explicit Reader(platform::Services services);
    Reader(const Reader&) = delete;
    // The text view opens at `place` rather than at the start or the menu.
    void OpenAt(StartPlace place);
    Reader& operator=(const Reader&) = delete;

    platform::Services services;
    viewer::ManuscriptImage image;
    console::Video video;
    console::Regions regions;
    console::Keyboard keyboard;
    console::Timer timer;
    viewer::Viewer viewer;
    menu::SectionMenu section_menu;
    search::TextSearch text_search;
    output::FileSender file_sender;
    output::Printing printing;
    launch::SwapExecutor swap;
    launch::ExecFrontEnd exec;
    launch::Launcher launcher;
};

}  // namespace tome::reader
