// The terminal as the host holds it: taking and giving back the screen and
// the tty modes, and keeping the terminal's picture of the PC screen up to
// date with the fewest bytes: the scrolls as the terminal's own, then the
// cells whose look differs from what the terminal shows.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/terminal/hyperlinks.h"
#include "platform/terminal/look.h"

namespace tome::platform {

class TerminalOutput;
class TerminfoSession;

class TerminalScreen {
  public:
    // Takes the terminal on `fd`: the alternate screen, and the tty modes
    // the host reads keys in (no echo, no line editing, no flow control, so
    // that Ctrl+S and Ctrl+Q are keys; signals from Ctrl+C and Ctrl+Z stay).
    // Null, with the reason in `error`, when the terminal cannot be used.
    // The capabilities are the probe's. `window_controls`: the terminal's
    // title is saved and set, and the wheel scrolls the text (see
    // TerminalProbe). `hyperlinks`: the cells of the display's links are
    // sent as hyperlinks.
    static std::unique_ptr<TerminalScreen> Start(const TerminfoSession& terminfo, int fd,
                                                 ColourDepth depth, bool utf8, bool window_controls,
                                                 bool hyperlinks, std::string& error);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // Gives the terminal back as it was found; Resume takes it again.
    void Leave();
    void Resume();
    // Sets the key modes again and redraws, after the program was stopped
    // and continued from outside.
    void Reclaim();
    // The key modes on a terminal that stays given back.
    void KeysOnly();

    // The tty modes as found, and what a crash writes to put the terminal back.
    const termios& OriginalModes() const { return original_modes_; }
    std::string RestoreSequence() const;

    // The terminal's size now; the next Draw repaints.
    void Resize(int rows, int cols);
    // Shows the display's rows of cells at the top left of the terminal,
    // the scrolls done since the last Draw first. Only the rows the display
    // marks changed are looked at, where the terminal scrolled as the
    // display did. On a UTF-8 terminal the
    // cells show their clusters, a wide one over two columns; elsewhere the
    // code page 437 bytes that stand in for them.
    void Draw(const Display& display, const std::vector<ScrollEvent>& scrolls);
    // A blank screen with these lines centred on it; the next Draw repaints.
    void ShowNotice(const std::vector<std::string>& lines);
    // The notice is on view, and nothing since asked for a repaint or drew.
    bool NoticeShown() const { return notice_shown_; }
    void PlaceCursor(int col, int row, bool visible);
    // The next Draw repaints the whole terminal.
    void RepaintAll() {
        repaint_ = true;
        notice_shown_ = false;
    }
    // Sends what has been drawn, the cursor last.
    void Update();
    void Bell();
    // The title (code page 437) while the screen is ours.
    void SetTitle(std::string_view title);

  private:
    TerminalScreen(int fd, ColourDepth depth, bool utf8);
    void SetKeyModes();
    void Repaint(const Display& display);
    Look CommonBlank(const Display& display) const;
    void DrawBesideScrolls(const std::vector<ScrollEvent>& scrolls, const Display& display);
    Look FillFor(const ScrollEvent& scroll, const Display& display) const;
    bool ApplyScroll(const ScrollEvent& scroll, const Display& display);
    void RotateRows(int top, int bottom, int lines);
    std::size_t RowBytes() const { return static_cast<std::size_t>(cols_) * 2; }
    Look* Shown(int row) { return &shown_[Slot(row) * cols_]; }
    std::uint8_t* Drawn(int row) { return &drawn_[Slot(row) * RowBytes()]; }
    std::size_t Slot(int row) const { return slots_[static_cast<std::size_t>(row)]; }
    void DrawRow(int row, const Display& display);
    void DrawChangedRow(int row, const Display& display);
    template <bool kClusters>
    void DrawRowOf(int row, const Display& display);
    void AddClusters(int row, const Display& display, Look* want);
    void AddLinks(int row, const Display& display, Look* want);
    int TrailingErase(int row, const Look* want, int first, int last) const;
    int BlankRunToErase(const Look* want, const Look* have, int col, int end) const;
    int PlainRun(int start, int end, const Look* want, const Look* have) const;
    void MoveAlong(int row, int col, const Look* want, Look* have);
    int RewriteCost(const Look* want, int start, int col) const;

    int fd_;
    LookRules rules_;
    Glyphs glyphs_;  // by rules_
    termios original_modes_ = {};
    termios key_modes_ = {};
    bool left_ = false;
    std::unique_ptr<TerminalOutput> out_;
    int term_rows_ = 0, term_cols_ = 0;
    // The PC screen as the terminal shows it, a slot for each row: a scroll
    // moves rows by moving their slots.
    int rows_ = 0, cols_ = kScreenColumns;
    bool repaint_ = true;  // the terminal shows nothing of it yet
    bool notice_shown_ = false;
    std::vector<std::size_t> slots_;           // each row's slot
    std::vector<Look> shown_;                  // each cell's look on the terminal
    std::vector<Look> want_;                   // a row's looks as the display has them
    std::unique_ptr<std::uint8_t[]> drawn_;    // the cells last drawn (by slot; see row_drawn_)
    std::size_t drawn_size_ = 0;               // its bytes
    std::vector<std::uint64_t> drawn_stamps_;  // by slot: the glyph stamp of the row last drawn
    std::vector<std::uint8_t> row_drawn_;  // by slot: 1 where its look on the terminal is `drawn_`
    std::vector<std::uint8_t> row_clusters_;  // by slot: 1 where it was drawn with clusters
    int cluster_rows_ = 0;                    // the rows drawn with clusters
    bool with_clusters_ = false;              // this Draw weighs clusters
    bool compare_all_ = false;                // this Draw looks at every row
    bool erased_rows_ = false;  // this Draw repainted: each row shows erased cells until drawn
    ClusterCodes clusters_;
    bool hyperlinks_ = false;
    LinkCodes links_;
    bool links_full_on_repaint_ = false;  // the codes ran out in the last repaint
    int cursor_col_ = 1, cursor_row_ = 1;
    bool cursor_visible_ = false;
};

}  // namespace tome::platform
