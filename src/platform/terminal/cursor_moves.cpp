/*
 * Picks the fewest bytes that move the cursor to a cell and appends them. WeighMove sets cup
 * against a vertical step plus a horizontal step, chosen by VerticalCost and HorizontalCost from
 * the capabilities present. It remembers its last two results, keyed by the whole CursorPlace and
 * the target. MoveTo reuses such a result to append the steps through AppendStep, then updates the
 * shared CursorPlace. Lengths come from PlainLength where the form is plain, otherwise from a
 * lazily made 128-slot store of filled moves, which also supplies the bytes when a move is sent.
 */
#include "platform/terminal/cursor_moves.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tome::platform {

namespace {

// Up to this many single-step moves are tried before the counted ones.
constexpr int kMaxSingleSteps = 4;

// Keeps the cheaper of a way and the best one so far (-1: none yet); the
// first of equal ones stays.
template <typename Way>
void KeepCheaper(int& best, Way& best_way, int cost, Way way) {
    // Strictly less, so among equal costs the first one tried stays; the order of the KeepCheaper
    // calls is the order of preference.
    if (best < 0 || cost < best) {
        best = cost;
        best_way = way;
    }
}

}  // namespace

// least_move_right_ is computed from caps_, which is declared, and so initialised, before it.
CursorMoves::CursorMoves(const TerminalCapabilities& caps, CursorPlace& place)
    : caps_(caps), place_(place), least_move_right_(LeastMoveRightOf()) {}

std::string CursorMoves::KeptMove(const char* capability, int count, int a, int b) const {
    if (!capability) return std::string();
    // Made on first use; KeptMoveLength looks in it only if it exists, so weighing moves whose
    // PlainLength is known never allocates it.
    if (!kept_moves_) kept_moves_ = std::make_unique<KeptParam[]>(kKeptMoves);
    return KeptOrFilled(kept_moves_.get(), kKeptMoves, capability, a, b, [&] {
        return count == 2 ? FilledCapability(capability, a, b) : FilledCapability(capability, a);
    });
}

int CursorMoves::KeptMoveLength(const char* capability, const PlainLength& length, int count, int a,
                                int b) const {
    if (!capability) return 0;
    // A known form gives the length without filling; otherwise a kept entry is read, and only then
    // is the move filled, which also keeps it for sending.
    if (length.Known()) return length.Of(a, b);
    if (kept_moves_) {
        const KeptParam& entry = KeptSlot(kept_moves_.get(), kKeptMoves, capability, a, b);
        if (Holds(entry, capability, a, b)) return entry.length;
    }
    return static_cast<int>(KeptMove(capability, count, a, b).size());
}

// The shortest of the moves HorizontalCost and WeighMove weigh for a move
// right along the row: each with the fewest digits it can have.
int CursorMoves::LeastMoveRightOf() const {
    int least = -1;
    auto keep = [&least](int cost) {
        if (least < 0 || cost < least) least = cost;
    };
    auto length = [](const PlainLength& form, int a, int b) {
        // An unknown form counts as 0, which pulls the least down to 0, the value meaning not
        // known.
        return form.Known() ? form.Of(a, b) : 0;
    };
    int right = -1;
    if (caps_.cuf1) right = caps_.cuf1_length;
    // A count of 1 has the fewest digits any count can have.
    if (caps_.cuf)
        right = right < 0 ? length(caps_.cuf_length, 1, 0)
                          : std::min(right, length(caps_.cuf_length, 1, 0));
    if (right >= 0) {
        keep(right);
        if (caps_.cr) keep(caps_.cr_length + right);
    }
    if (caps_.hpa) keep(length(caps_.hpa_length, 0, 0));
    // Without cup, 0 is kept, so the result is 0; since this call always keeps a value, least is
    // never -1 on return.
    keep(caps_.cup ? length(caps_.cup_length, 0, 0) : 0);
    return least;
}

int CursorMoves::Cost(int row, int col) const {
    return WeighMove(row, col).cost;
}

CursorMoves::Move CursorMoves::WeighMove(int row, int col) const {
    // Hits only when the place, scroll region and rows all equal those the move was weighed from,
    // so a Cost call followed by MoveTo from the same place weighs the move once.
    for (const WeighedMove& weighed : weighed_)
        if (weighed.from_row == place_.row && weighed.from_col == place_.col &&
            weighed.row == row && weighed.col == col &&
            weighed.region_known == place_.region_known &&
            weighed.region_top == place_.region_top &&
            weighed.region_bottom == place_.region_bottom && weighed.rows == place_.rows)
            return weighed.move;
    WeighedMove& weighed = weighed_[next_weighed_];
    // The two entries are replaced in turn.
    next_weighed_ = (next_weighed_ + 1) % std::size(weighed_);
    weighed = {place_.row,
               place_.col,
               row,
               col,
               place_.region_known,
               place_.region_top,
               place_.region_bottom,
               place_.rows,
               WeighMoveAnew(row, col)};
    return weighed.move;
}

// The cursor's address, or relative and single-column moves where they
// are shorter.
CursorMoves::Move CursorMoves::WeighMoveAnew(int row, int col) const {
    Move move;
    // Already there: cost 0 and relative with no steps, so MoveTo appends nothing.
    if (row == place_.row && (col == kAnyColumn || col == place_.col)) {
        move.absolute = false;
        return move;
    }
    // For any column, cup keeps the cursor's column, or column 0 where it is not known; MoveTo
    // takes the same column afterwards.
    const int cup_col = col == kAnyColumn ? std::max(place_.col, 0) : col;
    move.cost = KeptMoveLength(caps_.cup, caps_.cup_length, 2, row, cup_col);
    // With the row unknown no relative step can be counted, so only cup remains.
    if (place_.row < 0) return move;
    Move steps;
    steps.absolute = false;
    const int vertical = VerticalCost(row, steps.vertical);
    const int horizontal =
        col == kAnyColumn ? 0 : HorizontalCost(col, steps.line_start, steps.horizontal);
    // Steps must be strictly cheaper, so at equal cost cup wins. From row 5, column 10 to column
    // 12, vertical 0 plus two 3-byte cuf1 (6) beats a 7-byte cup; a total of 7 would not.
    if (vertical >= 0 && horizontal >= 0 && vertical + horizontal < move.cost) {
        steps.cost = vertical + horizontal;
        return steps;
    }
    return move;
}

// Relative moves keep the column. A line feed at the bottom of the scroll
// region scrolls it, and a move up from the region's top or below stops at
// its top, so they are used only where the region is known not to be in
// the way. -1 where no step gets there.
int CursorMoves::VerticalCost(int row, Step& step) const {
    step = Step::kNone;
    if (row == place_.row) return 0;
    // With the region unknown only vpa is used, since it names the row outright.
    if (!place_.region_known) {
        if (!caps_.vpa) return -1;
        step = Step::kToRow;
        return KeptMoveLength(caps_.vpa, caps_.vpa_length, 1, row);
    }
    int best = -1;
    // cud1 goes one row down only, never from the region's bottom, where it would scroll, nor from
    // the terminal's last row.
    if (row == place_.row + 1 && caps_.cud1 && place_.row != place_.region_bottom &&
        place_.row + 1 < place_.rows)
        KeepCheaper(best, step, caps_.cud1_length, Step::kDown);
    // Upward steps are refused only when they start at or below the region's top and end above it,
    // where they would stop at the top.
    if (row < place_.row && !(place_.row >= place_.region_top && row < place_.region_top)) {
        // At most four repeats: three rows up with a 3-byte cuu1 costs 9.
        if (caps_.cuu1 && place_.row - row <= kMaxSingleSteps)
            KeepCheaper(best, step, caps_.cuu1_length * (place_.row - row), Step::kUp);
        if (caps_.cuu)
            KeepCheaper(best, step,
                        KeptMoveLength(caps_.cuu, caps_.cuu_length, 1, place_.row - row),
                        Step::kUpBy);
    }
    // Tried last, so vpa is taken only when strictly cheaper than any relative step.
    if (caps_.vpa)
        KeepCheaper(best, step, KeptMoveLength(caps_.vpa, caps_.vpa_length, 1, row), Step::kToRow);
    return best;
}

// A column not known (just after the last column of the terminal) is left
// only by absolute moves. -1 where no step gets there.
int CursorMoves::HorizontalCost(int col, bool& line_start, Step& step) const {
    line_start = false;
    step = Step::kNone;
    if (col == place_.col) return 0;
    int best = -1;
    // Whether cr comes first, and which step follows it.
    std::pair<bool, Step> way{false, Step::kNone};
    auto right_by = [&](int n, bool from_start) {
        const int prefix = from_start ? caps_.cr_length : 0;
        // Column 0 from the line start: cr alone gets there.
        if (n == 0) {
            KeepCheaper(best, way, prefix, {from_start, Step::kNone});
            return;
        }
        if (caps_.cuf1 && n <= kMaxSingleSteps)
            KeepCheaper(best, way, prefix + caps_.cuf1_length * n, {from_start, Step::kRight});
        if (caps_.cuf)
            KeepCheaper(best, way, prefix + KeptMoveLength(caps_.cuf, caps_.cuf_length, 1, n),
                        {from_start, Step::kRightBy});
    };
    // Through column 0 the count is the target column itself, so this works even when the cursor's
    // column is unknown.
    if (caps_.cr) right_by(col, true);
    // Moves counted from the cursor need its column; place_.col is -1 when it is unknown.
    if (place_.col >= 0 && col > place_.col) right_by(col - place_.col, false);
    if (place_.col >= 0 && col < place_.col) {
        if (caps_.cub1 && place_.col - col <= kMaxSingleSteps)
            KeepCheaper(best, way, caps_.cub1_length * (place_.col - col), {false, Step::kLeft});
        if (caps_.cub)
            KeepCheaper(best, way, KeptMoveLength(caps_.cub, caps_.cub_length, 1, place_.col - col),
                        {false, Step::kLeftBy});
    }
    // Tried last, so hpa is taken only when strictly cheaper.
    if (caps_.hpa)
        KeepCheaper(best, way, KeptMoveLength(caps_.hpa, caps_.hpa_length, 1, col),
                    {false, Step::kToColumn});
    line_start = way.first;
    step = way.second;
    return best;
}

void CursorMoves::MoveTo(std::string& out, int row, int col) {
    const Move move = WeighMove(row, col);
    // With any column and relative steps the column stays as it was, which may be -1 if it was
    // unknown.
    int col_after = col == kAnyColumn ? place_.col : col;
    if (move.absolute) {
        col_after = col == kAnyColumn ? std::max(place_.col, 0) : col;
        out += KeptMove(caps_.cup, 2, row, col_after);
    } else {
        // Appended before place_ changes, because AppendStep counts from place_; the vertical step
        // goes first and keeps the column the horizontal one counts from.
        AppendStep(out, move.vertical, row, col, false);
        AppendStep(out, move.horizontal, row, col, move.line_start);
    }
    place_.row = row;
    place_.col = col_after;
}

// A step of a relative move from where the cursor is.
void CursorMoves::AppendStep(std::string& out, Step step, int row, int col, bool line_start) const {
    // After cr the count runs from column 0, as HorizontalCost weighed it; cr comes only before a
    // move right or none.
    if (line_start) AppendCapability(out, caps_.cr);
    const int from_col = line_start ? 0 : place_.col;
    switch (step) {
        case Step::kNone:
            break;
        case Step::kDown:
            AppendCapability(out, caps_.cud1);
            break;
        case Step::kUp:
            AppendRepeated(out, caps_.cuu1, place_.row - row);
            break;
        case Step::kUpBy:
            out += KeptMove(caps_.cuu, 1, place_.row - row);
            break;
        case Step::kToRow:
            out += KeptMove(caps_.vpa, 1, row);
            break;
        case Step::kRight:
            AppendRepeated(out, caps_.cuf1, col - from_col);
            break;
        case Step::kRightBy:
            out += KeptMove(caps_.cuf, 1, col - from_col);
            break;
        case Step::kLeft:
            AppendRepeated(out, caps_.cub1, place_.col - col);
            break;
        case Step::kLeftBy:
            out += KeptMove(caps_.cub, 1, place_.col - col);
            break;
        case Step::kToColumn:
            out += KeptMove(caps_.hpa, 1, col);
            break;
    }
}

}  // namespace tome::platform
