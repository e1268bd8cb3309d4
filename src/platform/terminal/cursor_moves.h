// The cursor's moves on the terminal: the cheapest way from where the
// cursor is to a cell, by its address or by relative and single-column
// moves, weighed without building its bytes. The same few moves are weighed
// again and again for every cell that changes, and only the one taken is
// sent, so the last ones weighed and the bytes of the counted moves are
// kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/terminal/capabilities.h"

namespace tome::platform {

// Where the cursor is and what bounds its moves, as far as the output
// knows: rows and columns from 0, -1 where not known.
struct CursorPlace {
    int row = -1, col = -1;
    bool region_known = false;  // the scroll region
    int region_top = 0, region_bottom = 0;
    int rows = 0;  // the terminal's
};

class CursorMoves {
  public:
    // kAnyColumn: the row matters, the column does not.
    static constexpr int kAnyColumn = -1;

    CursorMoves(const TerminalCapabilities& caps, CursorPlace& place);

    int Cost(int row, int col) const;
    // Appends the move to `out`; the place is then there.
    void MoveTo(std::string& out, int row, int col);
    // No move to a later column of the cursor's row costs less; 0 where
    // that is not known.
    int LeastMoveRight() const { return least_move_right_; }

  private:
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
    void AppendStep(std::string& out, Step step, int row, int col, bool line_start) const;
    // A counted move filled in, kept, and its length.
    std::string KeptMove(const char* capability, int count, int a, int b = 0) const;
    int KeptMoveLength(const char* capability, const PlainLength& length, int count, int a,
                       int b = 0) const;

    const TerminalCapabilities& caps_;
    CursorPlace& place_;
    int least_move_right_ = 0;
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
};

}  // namespace tome::platform
