// The X command: the program links on the screen, the pick list when there
// are several, the run with its messages and the return to the same page.
#pragma once

#include <string>

#include "launch/exec.h"
#include "launch/program_link.h"
#include "platform/program_start.h"
#include "viewer/viewer.h"

namespace tome::launch {

class Launcher {
  public:
    Launcher(viewer::Viewer& viewer, ExecFrontEnd& exec)
        : viewer_(viewer), exec_(exec), start_(viewer.services.program_start) {}

    void PickProgramLink();
    void RunProgramLink(const std::string& text);

  private:
    int ChooseLink(int count);
    void PaintPrompt();
    int FirstLinkShown();
    void MoveHighlight(int& line, bool forward);
    void PaintBar(int line);
    void WaitAtReturnPrompt();
    void ShowFailure(LaunchResult result, const std::string& program);
    int ScreenRowOf(int line) const;

    viewer::Viewer& viewer_;
    ExecFrontEnd& exec_;
    platform::ProgramStart& start_;
};

}  // namespace tome::launch
