// The reader assembled around a set of platform services: the console
// toolkit started as the program starts it, the text view, and the commands
// above it wired into the view's hooks. The program entry builds it on the
// terminal, the tests on the headless platform.
#pragma once

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/timer.h"
#include "console/video.h"
#include "menu/section_menu.h"
#include "output/printing.h"
#include "output/send_to_file.h"
#include "platform/services.h"
#include "search/text_search.h"
#include "viewer/image.h"
#include "viewer/viewer.h"

namespace tome::reader {

class Reader {
  public:
    Reader(platform::Services services, viewer::ManuscriptImage& image);
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    platform::Services services;
    console::Video video;
    console::Regions regions;
    console::Keyboard keyboard;
    console::Timer timer;
    viewer::Viewer viewer;
    menu::SectionMenu section_menu;
    search::TextSearch text_search;
    output::FileSender file_sender;
    output::Printing printing;
};

}  // namespace tome::reader
