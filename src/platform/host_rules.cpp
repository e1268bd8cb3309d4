/*
 * Holds rules shared by the hosts: clamping the screen rows, the NO_COLOR check, the notice for a
 * terminal that is too small, and a terminate handler that runs the exit chain. LentRows tracks
 * what was printed of the display by comparing each row's cell bytes and cluster text with its
 * record. It returns only the rows that differ and updates the record as it goes. ForgetPrinted
 * and TakeAsPrinted reset that record, to zeros or to the current screen.
 */
#include "platform/host_rules.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>

#include "text/utf8.h"

namespace tome::platform {

namespace {

// The attribute of a blank console row: light grey on black.
constexpr std::uint8_t kBlankAttr = 0x07;

// The words of `text` in lines of at most `width` characters.
std::vector<std::string> Wrap(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        // Words are split at single spaces, so two spaces in a row yield an empty word.
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        // Lengths count UTF-8 characters, and a word longer than width stays whole on its own
        // line. For "aa bb cc" at width 5, "aa bb" fits exactly (2 + 1 + 2 = 5) and "cc" starts a
        // new line.
        if (!line.empty() && text::Utf8Length(line) + 1 + text::Utf8Length(word) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // Empty text gives no lines at all.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// What the end on std::terminate needs, set while a host runs.
struct TerminateEnd {
    std::atomic<ExitChain*> exit = nullptr;
    void (*give_back_in_haste)() = nullptr;
    std::terminate_handler previous = nullptr;
    // This is set while the chain runs, so a terminate raised inside the chain does not run it
    // again.
    bool running = false;
};
TerminateEnd terminate_end;

void OnTerminate() {
    if (terminate_end.exit && !terminate_end.running) {
        terminate_end.running = true;
        // Exceptions from the chain are swallowed so that the give-back and the previous handler
        // still run.
        try {
            terminate_end.exit.load()->RunExitChain();
        } catch (...) {
        }
    }
    if (terminate_end.give_back_in_haste) terminate_end.give_back_in_haste();
    if (terminate_end.previous) terminate_end.previous();
    // Abort in case the previous handler returns.
    std::abort();
}

}  // namespace

int ScreenRowsFor(int rows) {
    return std::clamp(rows, kMinRows, kMaxScreenRows);
}

bool NoColourWanted() {
    const char* value = std::getenv("NO_COLOR");
    // A NO_COLOR that is set but empty counts as not set.
    return value != nullptr && *value != '\0';
}

std::vector<std::string> SizeNotice(std::string_view program, int least_columns, int columns,
                                    int rows, bool utf8) {
    // The multiplication sign U+00D7 is used only when the terminal takes UTF-8.
    const std::string times = utf8 ? " \u00D7 " : " x ";
    const std::string needed = std::string(program) + " needs a terminal of at least " +
                               std::to_string(least_columns) + times + std::to_string(kMinRows);
    const std::string current =
        "(this one is " + std::to_string(columns) + times + std::to_string(rows) + ").";
    std::vector<std::string> lines;
    for (const std::string& paragraph :
         {needed, current, std::string(), std::string("Enlarge it, or press Ctrl+C to leave.")}) {
        std::vector<std::string> wrapped = Wrap(paragraph, columns);
        // An empty paragraph wraps to nothing, so a blank line is put in to keep the gap.
        if (wrapped.empty()) wrapped.emplace_back();
        lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    }
    return lines;
}

// The chain is exchanged, not read first: the first touch of its page is a
// write, which maps it once.
void EndOnTerminate(ExitChain& exit, void (*give_back_in_haste)()) {
    // Only the first call installs the handler and keeps the previous one; later calls only swap
    // the chain and the give-back function.
    const bool installed = terminate_end.exit.exchange(&exit) != nullptr;
    terminate_end.give_back_in_haste = give_back_in_haste;
    if (!installed) terminate_end.previous = std::set_terminate(OnTerminate);
}

void StopEndingOnTerminate() {
    // Without an installed handler there is nothing to restore.
    if (terminate_end.exit == nullptr) return;
    std::set_terminate(terminate_end.previous);
    terminate_end.exit = nullptr;
    terminate_end.give_back_in_haste = nullptr;
    terminate_end.previous = nullptr;
    terminate_end.running = false;
}

namespace {

// A row's clusters as its UTF-8, or empty where it holds none: with its
// bytes, all that tells what the row shows.
std::string ClustersOf(const Display& display, int row) {
    return display.RowHasGlyphs(row) ? display.RowUtf8(row) : std::string();
}

}  // namespace

void LentRows::ForgetPrinted(const Display& display) {
    // With zeroed cells and empty clusters, the next TakeChanged reports every row whose bytes are
    // not all zero.
    cells_.assign(display.VideoMemorySize(), 0);
    clusters_.assign(static_cast<std::size_t>(display.Rows()), std::string());
}

void LentRows::TakeAsPrinted(const Display& display) {
    // The current screen counts as printed, so the next TakeChanged reports only later changes.
    cells_.assign(display.VideoMemory(), display.VideoMemory() + display.VideoMemorySize());
    clusters_.clear();
    for (int row = 1; row <= display.Rows(); ++row) clusters_.push_back(ClustersOf(display, row));
}

std::vector<LentRows::Row> LentRows::TakeChanged(const Display& display, int last_row) {
    const std::size_t size = display.VideoMemorySize();
    // If the display grew, new rows are compared against blank cells (a space, light grey on
    // black); if it shrank, the record is cut.
    while (cells_.size() < size) {
        cells_.push_back(' ');
        cells_.push_back(kBlankAttr);
    }
    cells_.resize(size);
    clusters_.resize(static_cast<std::size_t>(display.Rows()));
    std::vector<Row> changed;
    // Rows are numbered from 1, and only those up to last_row are checked.
    for (int row = 1; row <= std::min(last_row, display.Rows()); ++row) {
        const std::size_t row_bytes = display.RowBytes();
        const std::size_t at = static_cast<std::size_t>(row - 1) * row_bytes;
        const std::uint8_t* cells = display.VideoMemory() + at;
        std::string clusters = ClustersOf(display, row);
        std::string& printed_clusters = clusters_[static_cast<std::size_t>(row - 1)];
        // A row is skipped only when both its bytes and its clusters match the record.
        if (std::equal(cells, cells + row_bytes, cells_.begin() + at) &&
            clusters == printed_clusters)
            continue;
        // The record is updated as rows are reported, so each change is reported once.
        std::copy(cells, cells + row_bytes, cells_.begin() + at);
        printed_clusters = std::move(clusters);
        Row changed_row{row, display.RowText(row), 0, 0, kBlankAttr};
        // A blank row keeps first and end at 0 and the blank attribute.
        const std::size_t first = changed_row.text.find_first_not_of(' ');
        if (first != std::string::npos) {
            changed_row.first = first;
            changed_row.end = changed_row.text.find_last_not_of(' ') + 1;
            // Each cell is a character byte followed by an attribute byte: for text "  hi ", first
            // is 2 and end is 4, and the attribute is read from byte 2 × 2 + 1 = 5.
            changed_row.attribute = cells[first * 2 + 1];
        }
        changed.push_back(std::move(changed_row));
    }
    return changed;
}

}  // namespace tome::platform
