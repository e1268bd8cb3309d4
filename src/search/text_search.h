// Text search: F asks for a text and a scope and scans the range from its
// first line; R scans on from the line after the last hit. The first line
// that holds the text is brought onto the screen with the text painted.
// / and ? search as a pager does: forward or backward from the screen in
// view, round the ends of the manual, every hit on the screen painted; n
// finds the next in the same direction and N in the other.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
// " Searching (    ) ": the progress fills the four blanks between the
// parentheses, from column 13.
constexpr std::string_view kSearching = " Searching (    ) ";
constexpr int kProgressColumn = 13;
constexpr std::string_view kForwardPrompt = "/", kBackwardPrompt = "?";
constexpr std::string_view kWrappedToStart = "- Passed the end: found from the start on -";
constexpr std::string_view kWrappedToEnd = "- Passed the start: found from the end back -";
constexpr std::string_view kNotFound = "- Not found in the manual -";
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

    // The search of / and ?, apart from F's.
    std::string findText;  // as typed at the last / or ?
    std::string findKey;   // upper-cased, as SearchKey
    bool findBackward = false;
    viewer::LineNumber foundLine = 0;  // its last hit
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
    // / and ?: asks for a text and finds the next line that holds it,
    // forward or backward from the screen in view.
    void FindCommand(bool backward);
    // n and, with `reverse`, N: the text of / or ? again; nothing before
    // one was given.
    void FindAgain(bool reverse);
    // The first hit of the text from the screen in view on, as / finds it.
    void FindFirst(std::string_view text);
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
        int length = 0;        // the characters found
        bool wrapped = false;  // found past an end of the manual
    };

    void ScanAndShow(bool repeat);
    Questions AskQuestions();
    bool AskScope();
    Hit Scan(bool repeat);
    void ShowProgress(viewer::LineNumber line);
    void ShowHit(Hit hit);
    void ShowPercent(int percent);
    // Paints the hits of the line on `row`, at their characters of the
    // line's text.
    void PaintHits(viewer::LineNumber line, int row, std::span<const FoldedHit> hits);
    void PaintLaidOutHits(viewer::LineNumber line, std::span<const FoldedHit> hits);
    // The line's text, as matched, in line_text_; the 1-based position of
    // the key's first occurrence in it, 0 for none.
    int MatchLine(viewer::LineNumber line, std::string_view key);
    // The first hit of the text of / and ? in the line.
    FoldedHit FirstFound(viewer::LineNumber line);
    // Every hit of the text of / and ? in the line, into hits_.
    void FindAllFound(viewer::LineNumber line);
    void Find(bool backward);
    Hit ScanAround(viewer::LineNumber start, bool backward);
    void ShowFound(viewer::LineNumber line);
    void PaintScreenHits();
    void ReportFailure(bool repeat);
    void Close();

    SearchContext context_;
    SearchState state_;
    // A Unicode manual is searched by its own matcher, which folds case in
    // any script.
    FoldedMatcher matcher_, findMatcher_;
    // Reused from line to line, so that a scan allocates nothing per line.
    std::string line_text_;
    viewer::DrawnColumns drawn_;
    std::vector<FoldedHit> hits_;
};

}  // namespace tome::search
