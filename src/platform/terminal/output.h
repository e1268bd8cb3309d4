// The bytes that change what the terminal shows, made from its terminfo
// capabilities (capabilities.h), by the cursor's cheapest moves
// (cursor_moves.h) and pen changes (pen_changes.h), gathered in one buffer
// and sent in one write.
//
// The output keeps what it knows of the terminal's state: the cursor, the
// pen (attributes and colours), the character set, the scroll region and
// whether the cursor shows. It sends only what changes that state, by the
// shortest way its capabilities allow, and sets in full whatever it does not
// know (after a resize, or when the terminal was out of its hands) before it
// relies on it. The scroll region stays as the last scroll set it while the
// screen is ours; leaving the screen, and a crash, set it whole again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/terminal/capabilities.h"
#include "platform/terminal/cursor_moves.h"
#include "platform/terminal/hyperlinks.h"
#include "platform/terminal/look.h"
#include "platform/terminal/pen_changes.h"

namespace tome::platform {

class TerminfoSession;

class TerminalOutput {
  public:
    // Reads the capabilities from the probe's session. `window_controls`: see
    // TerminalProbe.
    static std::unique_ptr<TerminalOutput> Open(const TerminfoSession& terminfo, bool utf8,
                                                bool window_controls);
    ~TerminalOutput();
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

    // For LookRules: null when the line-drawing set is not used.
    const char* LineDrawing() const;
    bool CanScroll() const;
    // Erased cells (a clear, an erase, the rows a scroll uncovers) take the
    // pen's colours; otherwise they take the terminal's default colours.
    bool ErasesInPen() const { return caps_.back_colour_erase; }

    void Resize(int rows, int cols);
    // Forgets the terminal's state: something else may have changed it.
    void Forget();

    // --- The cursor, from row 0 and column 0. kAnyColumn: the row matters,
    // the column does not.
    static constexpr int kAnyColumn = CursorMoves::kAnyColumn;
    int Row() const { return cursor_.row; }
    int Column() const { return cursor_.col; }  // -1 when not known
    int MoveCost(int row, int col) const { return moves_.Cost(row, col); }
    // No move to a later column of the cursor's row costs less; 0 where
    // that is not known.
    int LeastMoveRight() const { return moves_.LeastMoveRight(); }
    // A link open is closed first: the cells passed over are not in it.
    void MoveTo(int row, int col) {
        if (link_ != 0 && (row != cursor_.row || (col != kAnyColumn && col != cursor_.col)))
            CloseLink();
        moves_.MoveTo(out_, row, col);
    }
    void ShowCursor(bool visible);

    // --- Cells. Put writes `look` at the cursor, which moves on (two
    // columns for a wide glyph); false when writing it would scroll the
    // terminal, and for a wide glyph's tail, which the glyph writes.
    bool Put(const Look& look);
    // Where the glyphs of clusters (ClusterCodes) are found.
    void UseClusters(const ClusterCodes& clusters) { clusters_ = &clusters; }
    // Where the addresses of links (LinkCodes) are found: a look with a link
    // is written inside a hyperlink to its address, which stays open over
    // the cells written after it in the same link and is closed before
    // anything else: a move, an erase, a scroll, the end of the output.
    void UseLinks(const LinkCodes& links) { links_ = &links; }
    // The bytes Put sends for `look` when it needs no change of pen or
    // character set; -1 when it does.
    int PlainPutCost(const Look& look) const;
    // Put's quickest kind of cell: a glyph of one byte, in the pen and the
    // character set as they are. PutPlain writes `count` cells that Writes
    // accepts from the cursor, which must stay short of the last column: the
    // same bytes as a Put for each.
    class PlainCells {
      public:
        // By the look's word: a glyph below 0x80, no line-drawing, wide or tail
        // attribute,
        // the pen's attributes and colours (a pen holds no other
        // attribute) and the link open.
        bool Of(const Look& look) const {
            constexpr std::uint64_t kMask =
                Look{0xFFFFFF80,
                     kPenAttrs | kLookLineDrawing | kLookWide | kLookTail | kLookCluster, -1, -1,
                     0xFF}
                    .Bits();
            return (look.Bits() & kMask) == bits_;
        }
        // The same, with any character for its glyph where the terminal
        // takes UTF-8: a cell PutPlain writes, though it may take more than
        // one byte.
        bool Writes(const Look& look) const { return (look.Bits() & write_mask_) == bits_; }

      private:
        friend class TerminalOutput;
        std::uint64_t bits_ = ~std::uint64_t{0};  // outside the mask: no look is plain
        std::uint64_t write_mask_ = 0;
    };
    // Which cells are of that kind as the output stands: taken once for the
    // cells of a run, as nothing is sent between them.
    PlainCells Plain() const {
        PlainCells plain;
        if (pen_known_ && (!caps_.line_drawing_used || charset_ == Charset::kNormal))
            plain.bits_ = Look{0, pen_.attrs, pen_.fore, pen_.back, link_}.Bits();
        // Past U+10FFFF only the codes of clusters, which their attribute
        // keeps out.
        plain.write_mask_ =
            Look{utf8_ ? 0xFFE00000 : 0xFFFFFF80,
                 kPenAttrs | kLookLineDrawing | kLookWide | kLookTail | kLookCluster, -1, -1, 0xFF}
                .Bits();
        return plain;
    }
    void PutPlain(const Look* looks, int count);
    // The last column Put may write plainly: the one before the terminal's
    // last.
    int LastPlainColumn() const { return cols_ - 2; }
    // Plain text at the cursor, with the pen as it is.
    void Text(std::string_view text);

    // --- Erasing. The pen for a clear, an erase or a scroll: no attributes,
    // these colours. Erased() is what erased cells then show.
    Look Pen() const;  // as far as it is known
    int FillPenCost(TerminalColour fore, TerminalColour back) const;
    void UseFillPen(TerminalColour fore, TerminalColour back);
    Look Erased() const;
    void ClearScreen();  // the cursor goes home
    // Erases `count` cells from column `col` of the cursor's row, where the
    // cursor is then; the cursor stays. EraseCost is -1 where the terminal
    // cannot.
    int EraseCost(int col, int count) const;
    void Erase(int count);
    // Moves rows top..bottom (from 0) up by `count` rows, or down when
    // negative.
    void Scroll(int top, int bottom, int count);
    // The scroll region is the whole terminal, where it may not be.
    void WholeRegion();

    void Bell();
    // The alternate screen, the line-drawing set ready; with window
    // controls, the terminal's title saved and ours set, the wheel as keys.
    void EnterScreen();
    // The pen, scroll region and cursor as a shell expects them, the cursor
    // at the bottom left, the normal screen, the terminal's title and wheel
    // as they were.
    void LeaveScreen();
    // Our title (code page 437), shown while the screen is ours.
    void SetTitle(std::string_view title);
    // LeaveScreen's bytes whatever the state, for a crash.
    std::string RestoreSequence() const;

    void Flush(int fd);

  private:
    enum class Charset { kUnknown, kNormal, kLineDrawing };
    // The attributes a pen carries.
    static constexpr std::uint8_t kPenAttrs =
        kLookBold | kLookBlink | kLookUnderline | kLookReverse;

    TerminalOutput(const TerminfoSession& terminfo, bool utf8, bool window_controls);
    void SendTitle();
    std::string LeaveBytes() const;
    Look PenFor(const Look& look) const;
    const PenChanges::Change& ChangeTo(const Look& pen) const {
        return pens_.Between(pen_known_, pen_known_ ? pen_ : Look{}, pen);
    }
    void UsePen(const Look& pen);
    void UseCharset(bool line_drawing);
    void AppendGlyph(const Look& look);
    void UseLink(std::uint8_t link);
    void CloseLink();
    // Inlined: Put is the way of nearly every cell.
    template <bool kCluster>
    [[gnu::always_inline]] inline bool PutInColumn(const Look& look);
    bool WrapWouldScroll() const;
    void PastLastColumn();
    [[gnu::noinline]] bool PutCluster(const Look& look);

    const TerminalCapabilities caps_;
    const ClusterCodes* clusters_ = nullptr;
    const LinkCodes* links_ = nullptr;
    std::uint8_t link_ = 0;  // the link open, 0 none
    bool utf8_;
    bool window_controls_;
    std::string title_;  // as sent: UTF-8 or ASCII, no control characters
    bool on_screen_ = false;
    std::string out_;
    int cols_ = 0;
    CursorPlace cursor_;
    CursorMoves moves_{caps_, cursor_};
    PenChanges pens_{caps_};
    bool pen_known_ = false;
    Look pen_;  // its attributes and colours
    Charset charset_ = Charset::kUnknown;
    int cursor_shown_ = -1;  // 0 hidden, 1 shown, -1 not known
};

}  // namespace tome::platform
