// The search of / and ?, as a pager's users know it: from the screen in
// view, forward or backward, round the ends of the manual.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/text.h"
#include "search/line_filter.h"
#include "search/text_search.h"

namespace tome::search {

void TextSearch::FindCommand(bool backward) {
    SearchState& s = state_;
    std::optional<std::string> text =
        context_.status.StatusPrompt(backward ? kBackwardPrompt : kForwardPrompt, s.findText,
                                     viewer::TypedTextCoding(context_.image));
    if (!text || text->empty()) return;
    s.findText = std::move(*text);
    s.findKey = console::UpperCase(s.findText);
    findMatcher_.SetKey(s.findText);
    s.findBackward = backward;
    Find(backward);
}

void TextSearch::FindFirst(std::string_view text) {
    state_.findText = text;
    state_.findKey = console::UpperCase(text);
    findMatcher_.SetKey(text);
    state_.findBackward = false;
    state_.foundLine = 0;
    Find(false);
}

void TextSearch::FindAgain(bool reverse) {
    if (state_.findText.empty()) return;
    Find(state_.findBackward != reverse);
}

// A search goes on from its last hit while that is on the screen; from
// anywhere else it starts with the screen's top line going forward and the
// line above it going backward.
void TextSearch::Find(bool backward) {
    const viewer::ViewState& view = context_.view;
    const viewer::LineNumber found = state_.foundLine;
    const bool on_screen =
        found != 0 && found >= view.topLine && found <= context_.page.BottomLine();
    viewer::LineNumber start = view.topLine;
    if (on_screen)
        start = backward ? found - 1 : found + 1;
    else if (backward)
        start = view.topLine - 1;
    const Hit hit = ScanAround(start, backward);
    if (hit.stopped) return;
    if (hit.line != 0) ShowFound(hit.line);
    Close();
    if (hit.line == 0)
        context_.status.ShowStandingMessage(kNotFound, kFailureFore, kFailureBack);
    else if (hit.wrapped)
        context_.status.ShowStandingMessage(backward ? kWrappedToEnd : kWrappedToStart,
                                            kFailureFore, kFailureBack);
}

// Every line is looked at once, from `start` (which may lie one past
// either end) on in the direction, round the end to the other.
TextSearch::Hit TextSearch::ScanAround(viewer::LineNumber start, bool backward) {
    SearchContext& v = context_;
    const viewer::LineNumber lines = v.image.lineCount();
    auto show_searching = [&v] {
        v.video.PutText(1, v.view.StatusRow(), v.colours.MessageAttr, kSearching);
    };
    show_searching();
    const LineFilter filter(v.image, state_.findText, state_.findKey);
    viewer::LineNumber line = start;
    for (viewer::LineNumber seen = 0; seen < lines; ++seen) {
        if (line < 1) line = lines;
        if (line > lines) line = 1;
        if (line % kCheckpointLines == 0 && seen > 0) {
            if (v.keyboard.EscWaiting(show_searching)) {
                v.page.DrawPage();
                v.status.DrawBars();
                return {.stopped = true};
            }
            ShowPercent(static_cast<int>(seen * 100 / lines));
            v.image.WalkedTo(line);
        }
        const FoldedHit hit = filter.MayHold(line) ? FirstFound(line) : FoldedHit{};
        if (hit.position > 0)
            return {.line = line,
                    .position = hit.position,
                    .length = hit.length,
                    .wrapped = backward ? line > start : line < start};
        if (backward)
            --line;
        else
            ++line;
    }
    return {};
}

// The hit is placed as F places it, and every hit on the screen painted.
void TextSearch::ShowFound(viewer::LineNumber line) {
    SearchContext& v = context_;
    state_.foundLine = line;
    const int above = kHitRow - viewer::kFirstTextRow;
    v.page.ShowLineOnRow(line, above);
    v.page.DrawPage();
    PaintScreenHits();
}

void TextSearch::PaintScreenHits() {
    SearchContext& v = context_;
    const viewer::LineNumber last = std::min(v.page.BottomLine(), v.image.lineCount());
    for (viewer::LineNumber line = v.view.topLine; line <= last; ++line) {
        FindAllFound(line);
        if (!hits_.empty()) PaintHits(line, v.page.ScreenRowOf(line), hits_);
    }
}

// A Unicode manual is matched by the folding matcher; the standard form by
// its upper-cased text.
FoldedHit TextSearch::FirstFound(viewer::LineNumber line) {
    if (context_.image.IsUnicode()) {
        context_.decoder.LineText(line, false, line_text_);
        return findMatcher_.Find(line_text_);
    }
    const int position = MatchLine(line, state_.findKey);
    return {position, static_cast<int>(state_.findKey.size())};
}

void TextSearch::FindAllFound(viewer::LineNumber line) {
    if (context_.image.IsUnicode()) {
        context_.decoder.LineText(line, false, line_text_);
        findMatcher_.FindAll(line_text_, hits_);
        return;
    }
    hits_.clear();
    const std::string& key = state_.findKey;
    const auto length = static_cast<int>(key.size());
    int position = MatchLine(line, key);
    while (position > 0) {
        hits_.push_back({position, length});
        const std::size_t after = static_cast<std::size_t>(position - 1 + length);
        const int next = console::FindText(key, std::string_view(line_text_).substr(after));
        position = next > 0 ? static_cast<int>(after) + next : 0;
    }
}

}  // namespace tome::search
