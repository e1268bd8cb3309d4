#include "search/text_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/text.h"
#include "search/line_filter.h"

namespace tome::search {

namespace {

constexpr std::string_view kGlobalAnswer = "G ", kLocalAnswer = "L ";

}  // namespace

std::string_view FailureMessage(bool repeat, bool global) {
    if (repeat)
        return global ? "- Repeat (global) search unsuccessful -"
                      : "- Repeat (local) search unsuccessful -";
    return global ? "- Global search unsuccessful -" : "- Local search unsuccessful -";
}

// Left at the text prompt, the command leaves no repeat pending; left at
// the scope question, it does.
bool TextSearch::SearchCommand() {
    const Questions answer = AskQuestions();
    if (answer == Questions::kNoSearch) return false;
    if (answer == Questions::kScopeCancelled)
        Close();
    else
        ScanAndShow(false);
    return true;
}

void TextSearch::RepeatCommand() {
    if (state_.SearchText.empty()) return;
    ScanAndShow(true);
}

void TextSearch::SetSearch(std::string_view text, bool global) {
    state_.SearchText = text;
    state_.SearchKey = console::UpperCase(text);
    matcher_.SetKey(text);
    state_.SearchGlobal = global;
    state_.ResumeLine = 0;
}

void TextSearch::ScanAndShow(bool repeat) {
    const Hit hit = Scan(repeat);
    if (hit.stopped) return;
    if (hit.line != 0)
        ShowHit(hit);
    else
        ReportFailure(repeat);
    Close();
}

// The text, then the scope. The range is set for the scope even when the
// scope question is left with Esc, and a pending repeat then searches on for
// the new text.
TextSearch::Questions TextSearch::AskQuestions() {
    SearchState& s = state_;
    viewer::StatusLine& status = context_.status;
    std::optional<std::string> text =
        status.StatusPrompt(kTextPrompt, s.SearchText, viewer::TypedTextCoding(context_.image));
    if (!text) {
        status.DrawBars();
        return Questions::kNoSearch;
    }
    s.SearchText = std::move(*text);
    s.SearchKey = console::UpperCase(s.SearchText);
    matcher_.SetKey(s.SearchText);

    const bool answered = AskScope();
    if (s.SearchGlobal)
        s.range = {1, context_.image.lineCount()};
    else
        s.range = {context_.page.SectionFirstLine(), context_.page.SectionLastLine()};
    return answered ? Questions::kSearch : Questions::kScopeCancelled;
}

// The question stands on the status row with the cursor on the default
// answer; the answer is not echoed. False when it was left with Esc.
bool TextSearch::AskScope() {
    SearchContext& v = context_;
    SearchState& s = state_;
    std::string question(kScopeQuestion);
    question += s.SearchGlobal ? kGlobalAnswer : kLocalAnswer;
    const std::uint8_t key = v.status.AskQuestion(
        {.text = question, .answers = "GL\r\x1b", .attr = v.colours.MessageAttr});
    if (key == 'G') s.SearchGlobal = true;
    if (key == 'L') s.SearchGlobal = false;
    return key != console::kKeyEsc;
}

// A new search starts at the range's first line, a repeat at the line after
// the last hit; a repeat before any hit starts at the range's first line.
TextSearch::Hit TextSearch::Scan(bool repeat) {
    SearchContext& v = context_;
    const SearchState& s = state_;
    auto show_searching = [&v] {
        v.video.PutText(1, v.view.StatusRow(), v.colours.MessageAttr, kSearching);
    };
    show_searching();
    viewer::LineNumber first = repeat && s.ResumeLine != 0 ? s.ResumeLine : s.range.RangeFirst;
    first = std::max<viewer::LineNumber>(first, 1);
    const bool unicode = v.image.IsUnicode();
    const LineFilter filter(v.image, s.SearchText, s.SearchKey);
    for (viewer::LineNumber line = first; line <= s.range.RangeLast; ++line) {
        if (line % kCheckpointLines == 0 && !(repeat && line == first)) {
            if (v.keyboard.EscWaiting(show_searching)) {
                v.page.DrawPage();
                v.status.DrawBars();
                return {true, 0, 0};
            }
            ShowProgress(line);
            v.image.WalkedTo(line);
        }
        if (!filter.MayHold(line)) continue;
        v.decoder.LineText(line, false, line_text_);
        if (unicode) {
            const FoldedHit hit = matcher_.Find(line_text_);
            if (hit.position > 0) return {false, line, hit.position, hit.length};
            continue;
        }
        console::UpperCaseInPlace(line_text_);
        const int position = console::FindText(s.SearchKey, line_text_);
        if (position > 0) return {false, line, position, static_cast<int>(s.SearchKey.size())};
    }
    return {};
}

int TextSearch::MatchLine(viewer::LineNumber line, std::string_view key) {
    context_.decoder.LineText(line, false, line_text_);
    console::UpperCaseInPlace(line_text_);
    return console::FindText(key, line_text_);
}

// The share of the range passed, rounded with halves going up; a repeat
// that began in front of the range shows 0 until it gets there.
void TextSearch::ShowProgress(viewer::LineNumber line) {
    const viewer::LineRange& range = state_.range;
    int percent = 0;
    if (line > range.RangeFirst) {
        const double share = static_cast<double>(line - range.RangeFirst) /
                             (range.RangeLast - range.RangeFirst + 1) * 100.0;
        percent = static_cast<int>(std::floor(share + 0.5));
    }
    ShowPercent(percent);
}

void TextSearch::ShowPercent(int percent) {
    char text[8];
    std::snprintf(text, sizeof text, "%3d%%", percent);
    context_.video.PutText(kProgressColumn, context_.view.StatusRow(), context_.colours.MessageAttr,
                           text);
}

// The hit stands on row 12, or nearer the top when the line is one of the
// first ten; the sideways scroll stays.
void TextSearch::ShowHit(Hit hit) {
    SearchContext& v = context_;
    state_.ResumeLine = hit.line + 1;
    const int above = kHitRow - viewer::kFirstTextRow;
    v.page.ShowLineOnRow(hit.line, above);
    v.page.DrawPage();
    if (const int row = v.page.ScreenRowOf(hit.line); row != 0) {
        const FoldedHit hits[] = {{hit.position, hit.length}};
        PaintHits(hit.line, row, hits);
    }
}

// The hits' characters are painted where the page shows them; those it does
// not show are left alone. The highlight stays until the row is drawn again.
void TextSearch::PaintHits(viewer::LineNumber line, int row, std::span<const FoldedHit> hits) {
    SearchContext& v = context_;
    if (v.page.Layout() && v.image.FlowOf(line) != 0) return PaintLaidOutHits(line, hits);
    // The row is drawn once more for the page's record of where it put
    // the line's characters.
    v.drawer.DrawLine(line, row, &drawn_);
    const std::uint8_t attr =
        console::Video::MakeAttr(kHitFore, v.video.IsColourScreen() ? kHitBack : kMonoHitBack);
    for (const FoldedHit& hit : hits) {
        const int last = std::min(hit.position + hit.length - 1, viewer::kMaxLineText);
        for (int q = hit.position; q <= last; ++q) {
            const int col = drawn_.column[q];
            if (col == 0) continue;
            // A character of any width keeps its cells; only their colour changes.
            if (drawn_.width[q] != 0) {
                v.video.PutAttrRun(col, row, attr, drawn_.width[q]);
                continue;
            }
            const char ch = static_cast<char>(v.regions.ReadCharAt(col, row));
            v.video.PutText(col, row, attr, std::string_view(&ch, 1));
        }
    }
}

// A flowing line's hits, on every row of the layout they show on.
void TextSearch::PaintLaidOutHits(viewer::LineNumber line, std::span<const FoldedHit> hits) {
    SearchContext& v = context_;
    const std::uint8_t attr =
        console::Video::MakeAttr(kHitFore, v.video.IsColourScreen() ? kHitBack : kMonoHitBack);
    for (const FoldedHit& hit : hits)
        for (const viewer::Page::ScreenCell& cell :
             v.page.LaidOutCells(line, hit.position, hit.length))
            v.video.PutAttrRun(cell.column, cell.row, attr, cell.width);
}

// The message stands for a while; keys typed meanwhile wait for the
// command loop.
void TextSearch::ReportFailure(bool repeat) {
    SearchContext& v = context_;
    v.status.ClearStatusRow();
    v.video.WriteCentred(1, v.video.display().Columns(), v.view.StatusRow(), kFailureFore,
                         kFailureBack, FailureMessage(repeat, state_.SearchGlobal));
    v.clock.Delay(kFailureMilliseconds);
}

void TextSearch::Close() {
    context_.decoder.ClearLineKind();
    context_.status.DrawBars();
}

}  // namespace tome::search
