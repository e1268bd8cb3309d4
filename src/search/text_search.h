// Text search: F asks for a text and a scope and scans the range from its
// first line; R scans on from the line after the last hit. The first line
// that holds the text is brought onto the screen with the text painted.
#pragma once

#include <string>

#include "viewer/viewer.h"

namespace tome::search {

// Progress is shown, and Esc looked for, at line numbers divisible by this.
constexpr int kCheckpointLines = 80;
// How long an unsuccessful search is reported on the status row.
constexpr int kFailureMilliseconds = 1500;
// A hit from this line on stands on this screen row.
constexpr int kHitRow = 12;

class TextSearch {
  public:
    explicit TextSearch(viewer::Viewer& viewer) : viewer_(viewer) {}

    // F when the viewer's RepeatMode is false, R when it is true.
    void SearchCommand();

  private:
    enum class Questions { kSearch, kNoSearch, kScopeCancelled };
    struct Hit {
        bool stopped = false;  // Esc during the scan
        int line = 0;          // 0: nothing found
        int position = 0;
    };

    Questions AskQuestions();
    bool AskScope();
    Hit Scan(bool repeat);
    bool EscWaiting();
    void ShowProgress(int line);
    void ShowHit(int line, int position);
    void PaintHit(int line, int row, int position);
    void ReportFailure(bool repeat);
    void Close();

    viewer::Viewer& viewer_;
    // Reused from line to line, so that a scan allocates nothing per line.
    std::string line_text_;
    viewer::DrawnColumns drawn_;
};

}  // namespace tome::search
