// The text view: start-up, the command loop, the screen hand-over and the
// info panel, with the module objects of the viewer wired together once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/video.h"
#include "platform/services.h"
#include "viewer/colours.h"
#include "viewer/draw_line.h"
#include "viewer/flow_view.h"
#include "viewer/image.h"
#include "viewer/line_decode.h"
#include "viewer/page.h"
#include "viewer/section_links.h"
#include "viewer/status_line.h"

namespace tome::viewer {

// The commands that live above the viewer, filled in by the program entry.
// A hook left unset does nothing.
struct CommandHooks {
    std::function<void()> RunSectionMenu;
    // Opens the manual where the command line asks; false when it asks
    // nowhere.
    std::function<bool()> OpenStartPlace;
    // F; true when a plain Enter right after it is to repeat the search.
    std::function<bool()> SearchCommand;
    std::function<void()> RepeatSearch;  // R
    // / and ? (backward), from the screen in view.
    std::function<void(bool backward)> FindCommand;
    // n, and N (reverse): the last / or ? again.
    std::function<void(bool reverse)> FindAgain;
    std::function<void()> SendToFile;
    std::function<void()> PrintCommand;
    std::function<void()> PickProgramLink;
    // Whether the manuscript holds a program link for X to run.
    std::function<bool()> HasProgramLinks;
};

// The box of the panels opened over the page (the info panel, the keys; the
// keys' box is as tall as its lines), its colours on a colour and on a
// monochrome screen, and what stands in it.
constexpr int kPanelLeft = 8, kPanelTop = 6, kPanelRight = 72, kPanelBottom = 20;
constexpr int kPanelFore = 15, kPanelBack = 1, kMonoPanelFore = 7, kMonoPanelBack = 0;
// The panels' lines, `shift` columns right of the standard screen's.
void WriteInfoLines(console::Video& video, const ManuscriptImage& image, int fore, int back,
                    int shift = 0);
// The keys' lines, X among them only where the manuscript has program links,
// L only where it has links.
std::vector<std::string_view> KeysPanelLines(bool has_links, bool has_section_links);
int KeysPanelBottom(const std::vector<std::string_view>& lines);
void WriteKeysLines(console::Video& video, const std::vector<std::string_view>& lines, int fore,
                    int back, int shift = 0);

// Trims the section titles and pads them to one width (in columns); returns
// the width.
std::uint8_t NormaliseTitles(ManuscriptImage& image);
// The document title as the window shows it: trimmed, in code page 437.
std::string WindowTitle(const ManuscriptImage& image);

class Viewer {
  public:
    Viewer(platform::Services services, console::Video& video, console::Regions& regions,
           console::Keyboard& keyboard, ManuscriptImage& image);
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // StartViewer, CommandLoop, LeaveScreen.
    void ViewerMain();
    // Takes the screen, chooses the colours, sets up the view and the titles
    // and shows the first screen (the section menu with two or more sections).
    void StartViewer();
    // Reads and dispatches keys until Q.
    void CommandLoop();
    // Takes the screen: text mode, row count, adapter class, bright
    // backgrounds, hidden cursor.
    void EnterScreen();
    // Gives the screen back: blinking, cursor, the attribute found at
    // start-up, a cleared screen.
    void LeaveScreen();
    // Trims the section titles and pads them to one width, titleWidth.
    void NormaliseTitles();
    // Gives the screen back and ends the program.
    void Quit();
    void ShowInfoPanel();
    // The keys of the text view, in a panel like the info panel.
    void ShowKeysPanel();

    platform::Services services;
    console::Video& video;
    console::Regions& regions;
    console::Keyboard& keyboard;
    ManuscriptImage& image;

    // The modules of the viewer.
    LineDecoder decoder;
    FlowView flow;
    Colours colours;
    ViewState view;
    LineDrawer drawer;
    Page page;
    StatusLine status;
    SectionLinks links;
    CommandHooks hooks;

    // The display's class, found when the screen is taken.
    const std::uint8_t& AdapterClass() const { return adapter_class_; }
    // The key the command loop read last, upper-cased.
    std::uint8_t LastKey() const { return last_key_; }
    // The width every section title is padded to; the section menu may cut
    // the titles shorter for the rest of the run.
    std::uint8_t titleWidth = 0;
    // A plain Enter in the text view repeats the search.
    bool RepeatOnEnter() const { return repeat_on_enter_; }

  private:
    void DispatchExtended(std::uint8_t key);
    // `typed` is the key as it came, for the letters whose case counts.
    void DispatchPlain(std::uint8_t key, std::uint8_t typed);
    void NextColourScheme();
    void QuitQuestion();
    // What a panel holds: on the standard screen, or centred on a wider
    // one, its box down to row `bottom` and the lines `write` puts in it
    // (`shift` columns right); on a narrower screen, the `rows` of its
    // lines at a width, centred or not.
    struct PanelText {
        int bottom;
        std::function<void(int fore, int back, int shift)> write;
        std::function<std::vector<std::string>(int width)> rows;
        bool centred;
    };
    // The panel's box over the page until a key; on a narrower screen a
    // page of rows at a time, a key for each.
    void ShowPanel(const PanelText& panel);
    bool OpenPanel(const PanelText& panel, int page, int fore, int back);
    void Redraw();  // the screen entered again, after a resize
    static void Run(const std::function<void()>& hook);

    std::uint8_t adapter_class_ = 0;
    std::uint8_t saved_attr_ = 0x07;  // the attribute found at start-up
    std::uint8_t last_key_ = 0;
    bool repeat_on_enter_ = false;
    // Asked once, when the keys panel first opens: 0 no, 1 yes, -1 not yet.
    int has_links_ = -1;
    // The page is the screen's bottom layer for the viewer's lifetime.
    console::Keyboard::Layer page_layer_;
};

}  // namespace tome::viewer
