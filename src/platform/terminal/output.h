// The bytes that change what the terminal shows, made from its terminfo
// capabilities and sent in one write.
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

#include "platform/terminal/look.h"

namespace tome::platform {

class TerminfoSession;

// Fills in a capability of the plain kind (bytes, %i, %p1, %p2, %d and %%)
// with parameters `a` and `b`, its padding left out, as terminfo fills it.
// False, `bytes` untouched, for any other kind, and for one that fills to
// more than 127 bytes: terminfo fills those.
bool FillPlainCapability(const char* capability, int a, int b, std::string& bytes);

// The length a capability of the plain kind fills to, known from its form
// alone: its bytes and the digits of its parameters. Moves are weighed by
// it many times for each one sent.
class PlainLength {
  public:
    // Not `Known()` for a capability of another kind, or one with padding.
    explicit PlainLength(const char* capability);
    bool Known() const { return known_; }
    int Of(int a, int b = 0) const;

  private:
    bool known_ = false;
    int bytes_ = 0;  // besides the numbers
    // The numbers written: which parameter, and by how much it was raised
    // (%i) before it was taken.
    int numbers_ = 0;
    std::uint8_t parameter_[2] = {}, raised_[2] = {};
};

// A capability as filled in with parameters `a` and `b`, kept.
struct KeptParam {
    const char* capability = nullptr;
    int a = 0, b = 0;
    std::uint8_t length = 0;
    char bytes[15];
};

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
    bool ErasesInPen() const { return back_colour_erase_; }

    void Resize(int rows, int cols);
    // Forgets the terminal's state: something else may have changed it.
    void Forget();

    // --- The cursor, from row 0 and column 0. kAnyColumn: the row matters,
    // the column does not.
    static constexpr int kAnyColumn = -1;
    int Row() const { return row_; }
    int Column() const { return col_; }  // -1 when not known
    int MoveCost(int row, int col) const;
    // No move to a later column of the cursor's row costs less; 0 where
    // that is not known.
    int LeastMoveRight() const { return least_move_right_; }
    void MoveTo(int row, int col);
    void ShowCursor(bool visible);

    // --- Cells. Put writes `look` at the cursor, which moves on; false when
    // writing it would scroll the terminal.
    bool Put(const Look& look);
    // The bytes Put sends for `look` when it needs no change of pen or
    // character set; -1 when it does.
    int PlainPutCost(const Look& look) const;
    // Put's quickest kind of cell: a glyph of one byte, in the pen and the
    // character set as they are. PutPlain writes `count` of them from the
    // cursor, which must stay short of the last column: the same bytes as a
    // Put for each.
    class PlainCells {
      public:
        // By the look's word: a glyph below 0x80, no line-drawing attribute,
        // and the pen's attributes and colours (a pen holds no other
        // attribute).
        bool Of(const Look& look) const {
            constexpr std::uint64_t kMask =
                Look{0xFFFFFF80, kPenAttrs | kLookLineDrawing, -1, -1}.Bits();
            return (look.Bits() & kMask) == bits_;
        }

      private:
        friend class TerminalOutput;
        std::uint64_t bits_ = ~std::uint64_t{0};  // outside the mask: no look is plain
    };
    // Which cells are of that kind as the output stands: taken once for the
    // cells of a run, as nothing is sent between them.
    PlainCells Plain() const {
        PlainCells plain;
        if (pen_known_ && (!line_drawing_used_ || charset_ == Charset::kNormal))
            plain.bits_ = Look{0, pen_.attrs, pen_.fore, pen_.back}.Bits();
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

    TerminalOutput(bool utf8, bool window_controls);
    void SendTitle();
    void ReadCapabilities(const TerminfoSession& terminfo);
    std::string LeaveBytes() const;
    // The cheapest way to a cell, weighed without building its bytes: the
    // same few moves are weighed again and again for every cell that
    // changes, and only the one taken is sent.
    enum class Step : std::uint8_t {
        kNone,
        kDown,      // cud1
        kUp,        // cuu1, repeated
        kUpBy,      // cuu
        kToRow,     // vpa
        kRight,     // cuf1, repeated
        kRightBy,   // cuf
        kLeft,      // cub1, repeated
        kLeftBy,    // cub
        kToColumn,  // hpa
    };
    struct Move {
        int cost = 0;
        bool absolute = true;  // cup; else the steps below
        Step vertical = Step::kNone;
        bool line_start = false;  // before the horizontal step
        Step horizontal = Step::kNone;
    };
    Move WeighMove(int row, int col) const;
    Move WeighMoveAnew(int row, int col) const;
    int LeastMoveRightOf() const;
    int VerticalCost(int row, Step& step) const;
    int HorizontalCost(int col, bool& line_start, Step& step) const;
    void AppendStep(Step step, int row, int col, bool line_start);
    // Param for the moves, kept, and its length.
    std::string KeptMove(const char* capability, int count, int a, int b = 0) const;
    int KeptMoveLength(const char* capability, const PlainLength& length, int count, int a,
                       int b = 0) const;
    Look PenFor(const Look& look) const;
    // The bytes from the pen as it is to `pen`, and whether they reset it
    // first; kept, as the same few changes come again and again.
    struct PenChange {
        bool kept = false;  // the slot holds one
        bool from_known = false;
        Look from, to;
        bool reset = false;
        std::string bytes;
    };
    const PenChange& ChangeTo(const Look& pen) const;
    std::string PenChangeBytes(const Look& pen, bool& reset) const;
    void UsePen(const Look& pen);
    void UseCharset(bool line_drawing);
    void AppendGlyph(const Look& look);

    bool utf8_;
    bool window_controls_;
    std::string title_;  // as sent: UTF-8 or ASCII, no control characters
    bool on_screen_ = false;
    std::string out_;
    int rows_ = 0, cols_ = 0;
    int row_ = -1, col_ = -1;  // the cursor; -1 where not known
    bool pen_known_ = false;
    Look pen_;  // its attributes and colours
    Charset charset_ = Charset::kUnknown;
    bool region_known_ = false;
    int region_top_ = 0, region_bottom_ = 0;
    int cursor_shown_ = -1;  // 0 hidden, 1 shown, -1 not known
    static constexpr std::size_t kKeptPenChanges = 8;
    mutable PenChange kept_pen_changes_[kKeptPenChanges];
    static constexpr std::size_t kKeptMoves = 128;
    mutable std::unique_ptr<KeptParam[]> kept_moves_;
    // The last moves weighed, with what they were weighed from: a move is
    // mostly weighed for its cost and then again to be sent.
    struct WeighedMove {
        int from_row = -2, from_col = 0, row = 0, col = 0;
        bool region_known = false;
        int region_top = 0, region_bottom = 0, rows = 0;
        Move move;
    };
    mutable WeighedMove weighed_[2];
    mutable std::size_t next_weighed_ = 0;

    // Capabilities: null where the terminal has none.
    const char *cup_ = nullptr, *csr_ = nullptr, *ind_ = nullptr, *ri_ = nullptr;
    const char *cr_ = nullptr, *cud1_ = nullptr, *cuu1_ = nullptr, *cuu_ = nullptr;
    const char *cuf1_ = nullptr, *cuf_ = nullptr, *cub1_ = nullptr, *cub_ = nullptr;
    const char *hpa_ = nullptr, *vpa_ = nullptr, *el_ = nullptr, *ech_ = nullptr;
    const char *clear_ = nullptr, *sgr0_ = nullptr, *bold_ = nullptr, *blink_ = nullptr;
    const char *smul_ = nullptr, *rev_ = nullptr, *setaf_ = nullptr, *setab_ = nullptr;
    // setaf and setab filled in for colours 0 to 15, where the description
    // carries them so; else null.
    const char *const *setaf_filled_ = nullptr, *const *setab_filled_ = nullptr;
    const char *smacs_ = nullptr, *rmacs_ = nullptr, *enacs_ = nullptr, *rmir_ = nullptr;
    const char *smcup_ = nullptr, *rmcup_ = nullptr, *civis_ = nullptr, *cnorm_ = nullptr;
    const char* bel_ = nullptr;
    // The lengths of the moves without parameters, padding left out.
    int cr_length_ = 0, cud1_length_ = 0, cuu1_length_ = 0, cuf1_length_ = 0, cub1_length_ = 0;
    int least_move_right_ = 0;
    // And of those with parameters, where their form tells it.
    PlainLength cup_length_{nullptr}, cuu_length_{nullptr}, cuf_length_{nullptr},
        cub_length_{nullptr}, hpa_length_{nullptr}, vpa_length_{nullptr};
    bool back_colour_erase_ = false;
    bool wraps_at_once_ = false;  // automatic margins without the newline glitch
    bool sgr0_resets_charset_ = false;
    bool line_drawing_used_ = false;
    char line_drawing_[128] = {};
};

}  // namespace tome::platform
