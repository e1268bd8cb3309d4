// Text search: F asks for a text and a scope and scans the range from its
// first line; R scans on from the line after the last hit. The first line
// that holds the text is brought onto the screen with the text painted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/video.h"
#include "platform/services.h"
#include "search/folded_match.h"
#include "viewer/colours.h"
#include "viewer/draw_line.h"
#include "viewer/image.h"
#include "viewer/line_decode.h"
#include "viewer/page.h"
#include "viewer/status_line.h"

namespace tome::search {

// Progress is shown, and Esc looked for, at line numbers divisible by this.
constexpr int kCheckpointLines = 80;
// How long an unsuccessful search is reported on the status row.
constexpr int kFailureMilliseconds = 1500;
// A hit from this line on stands on this screen row.
constexpr int kHitRow = 12;

constexpr std::string_view kTextPrompt = "Text to find: ";
constexpr std::string_view kScopeQuestion = " <G>lobal or <L>ocal search? ";
// An unsuccessful search is reported in yellow on black.
constexpr int kFailureFore = 14, kFailureBack = 0;
// The hit: black on cyan, on a monochrome screen black on white.
constexpr int kHitFore = 0, kHitBack = 3, kMonoHitBack = 7;

// The report of a search that found nothing.
std::string_view FailureMessage(bool repeat, bool global);

// Kept from one search to the next.
struct SearchState {
    std::string SearchText;  // as the user typed it at the last F
    std::string SearchKey;   // the upper-cased text that is matched (code page 437)
    bool SearchGlobal = true;
    viewer::LineNumber ResumeLine = 0;  // the line after the last hit
    viewer::LineRange range;            // the lines a scan goes through
};

// What a search works with.
struct SearchContext {
    const viewer::ManuscriptImage& image;
    viewer::LineDecoder& decoder;
    viewer::LineDrawer& drawer;
    viewer::ViewState& view;
    viewer::Page& page;
    viewer::StatusLine& status;
    const viewer::Colours& colours;
    console::Video& video;
    console::Regions& regions;
    console::Keyboard& keyboard;
    platform::Clock& clock;
};

class TextSearch {
  public:
    explicit TextSearch(const SearchContext& context) : context_(context) {}

    // F: the text, the scope and the scan. True when a plain Enter in the
    // text view is to repeat the search.
    bool SearchCommand();
    // R: the scan for the last text; nothing before a text was given.
    void RepeatCommand();
    // The text and scope as an answered F sets them, with no hit yet: a
    // repeat then scans from the range's first line.
    void SetSearch(std::string_view text, bool global);
    // The lines the next repeat scans: a range chosen for an output is
    // searched on, as the scope of a search is.
    void SetRange(const viewer::LineRange& range) { state_.range = range; }
    const SearchState& state() const { return state_; }

  private:
    enum class Questions { kSearch, kNoSearch, kScopeCancelled };
    struct Hit {
        bool stopped = false;         // Esc during the scan
        viewer::LineNumber line = 0;  // 0: nothing found
        int position = 0;
        int length = 0;  // the characters found
    };

    void ScanAndShow(bool repeat);
    Questions AskQuestions();
    bool AskScope();
    Hit Scan(bool repeat);
    void ShowProgress(viewer::LineNumber line);
    void ShowHit(const Hit& hit);
    void PaintHit(const Hit& hit, int row);
    void ReportFailure(bool repeat);
    void Close();

    SearchContext context_;
    SearchState state_;
    // A Unicode manual is searched by its own matcher, which folds case in
    // any script.
    FoldedMatcher matcher_;
    // Reused from line to line, so that a scan allocates nothing per line.
    std::string line_text_;
    viewer::DrawnColumns drawn_;
};

}  // namespace tome::search
