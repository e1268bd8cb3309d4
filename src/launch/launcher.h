// The X command: the program links on the screen, the pick list when there
// are several, the run with its messages and the return to the same page.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/video.h"
#include "launch/exec.h"
#include "launch/program_link.h"
#include "platform/display.h"
#include "platform/program_start.h"
#include "viewer/draw_line.h"
#include "viewer/line_decode.h"
#include "viewer/page.h"
#include "viewer/status_line.h"

namespace tome::launch {

// What the X command works with.
struct LaunchContext {
    viewer::LineDecoder& decoder;
    viewer::LineDrawer& drawer;
    const viewer::ViewState& view;
    viewer::Page& page;
    viewer::StatusLine& status;
    console::Video& video;
    console::Regions& regions;
    console::Keyboard& keyboard;
    platform::Display& display;
    // The screen given back for a program's run and taken again after it.
    std::function<void()> leaveScreen, enterScreen;
};

class Launcher {
  public:
    Launcher(LaunchContext context, ExecFrontEnd& exec, platform::ProgramStart& start)
        : context_(std::move(context)), exec_(exec), start_(start) {}

    void PickProgramLink();
    void RunProgramLink(const std::string& text);

  private:
    viewer::LineNumber ChooseLink(int count);
    void PaintPrompt();
    viewer::LineNumber FirstLinkShown();
    void MoveHighlight(viewer::LineNumber& line, bool forward);
    void PaintBar(viewer::LineNumber line);
    void WaitAtReturnPrompt();
    void ShowFailure(LaunchResult result, const std::string& program);
    void PaintFailure(LaunchResult result, const std::string& program);
    int ScreenRowOf(viewer::LineNumber line) const;

    LaunchContext context_;
    ExecFrontEnd& exec_;
    platform::ProgramStart& start_;
};

}  // namespace tome::launch
