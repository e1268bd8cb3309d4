// The display: the text screen (a cell buffer of character and attribute
// bytes, as text video memory holds them, 80 columns or the terminal's), the DOS console that
// writes into it (text attribute, text window, output position, insert and
// delete line, clear), the video BIOS, the adapter ports and the bell.
//
// The cell buffer, the console logic on it and what changed since it was
// last shown (the scrolls) are the same on every host. Showing it is the
// host's: a DisplayAdapter presents the changed cells and the cursor, rings
// the bell and takes the title; the host reports a change of its size with
// Display::Resize.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tome::platform {

// The standard screen is 80 columns; one that follows the terminal's width
// is from 40 to kMaxScreenColumns.
constexpr int kScreenColumns = 80;
constexpr int kRowBytes = kScreenColumns * 2;
constexpr int kMinWideColumns = 40;
constexpr int kMaxScreenColumns = 1000;
constexpr int kMaxScreenRows = 255;  // the row count is a byte

// Video modes reported by the video BIOS.
constexpr std::uint8_t kModeColourText = 3;
constexpr std::uint8_t kModeMonoText = 7;

// Adapter ports.
constexpr std::uint16_t kPortCgaStatus = 0x3DA;
constexpr std::uint16_t kPortCgaModeControl = 0x3D8;
constexpr std::uint16_t kPortTimerControl = 0x43;
constexpr std::uint16_t kPortTimerChannel0 = 0x40;

// What kind of display adapter the display answers as.
enum class Adapter { kMda, kCga, kEga, kVga };

// The console's text window: 1-based screen corners, both included.
struct TextWindow {
    int x1 = 1, y1 = 1, x2 = kScreenColumns, y2 = 25;
};

// One scroll of part of the screen, done by insert or delete line; the
// host's display adapter may turn these into scrolls of its own screen.
struct ScrollEvent {
    int top = 1, bottom = 25, left = 1, right = kScreenColumns;
    int lines = 0;  // > 0: content moved up (delete line); < 0: moved down
};

// The video BIOS services the console uses, as a headless display records
// them: `first` and `second` hold the call's arguments (shape: start and end
// line; position: column and row; blinking: 1 or 0).
enum class VideoService {
    kSetCursorShape,
    kSetCursorPosition,
    kReadCursor,
    kReadMode,
    kSetBlinking,
    kProbeVgaState,
    kProbeVgaAddressing,
    kProbeEgaInfo,
};
struct VideoCall {
    VideoService service;
    int first = 0, second = 0;
};

// The hardware cursor as the video BIOS reports it.
struct CursorState {
    int col = 1, row = 1;  // 1-based
    std::uint8_t start = 6, end = 7;
};

// A grapheme cluster to put at a column, with its width (text::ClusterWidth)
// and, where the cluster is one well-formed character alone and the caller
// has it decoded, that character (0 otherwise).
struct ClusterCell {
    int col;
    std::uint8_t attr;
    std::string_view cluster;
    int width;
    char32_t ch = 0;
};

// What a cell shows beyond its byte: a grapheme cluster (a character with
// its combining marks, joiners and variation selectors) that the byte can
// only stand in for. A wide cluster takes two cells, the second its tail.
// Eight bytes: most clusters are one character alone, which the glyph
// holds; one of several characters is kept by the display once, the glyph
// holding its number (Display::JoinedCluster reads it).
enum class GlyphKind : std::uint8_t { kNone, kNarrow, kWide, kTail };
struct Glyph {
    static constexpr char32_t kJoined = 0x80000000;  // above every character
    char32_t ch = 0;  // the character; kJoined and the number of a joined one; 0 for a tail
    GlyphKind kind = GlyphKind::kNone;
    std::uint8_t spare[3] = {};  // no padding: a glyph is copied and cleared as one word
    bool Joined() const { return ch >= kJoined; }
};
static_assert(sizeof(Glyph) == 8);

struct PortAccess {
    bool write;
    std::uint16_t port;
    std::uint8_t value;
};

class Display;

// What a host does with the display. The video BIOS calls and port accesses
// reach it too, for a host that records them or answers the CGA status
// register itself.
class DisplayAdapter {
  public:
    virtual ~DisplayAdapter() = default;
    // Brings the host's screen up to date with the display: the scrolls
    // taken from it first, then the cells whose look differs from what the
    // host shows, then the cursor (position and shape).
    virtual void PresentCells(Display& display) = 0;
    // The next PresentCells paints every cell again, whatever the host shows.
    virtual void RepaintAll() = 0;
    virtual void RingBell() = 0;
    // The title (code page 437) the host shows while the program has the
    // screen, where it has titles; its own comes back afterwards.
    virtual void ShowTitle(std::string_view title) = 0;

    virtual void OnVideoCall(const VideoCall& call) { (void)call; }
    virtual void OnPortAccess(const PortAccess& access) { (void)access; }
    // The CGA status register as read now (bit 0 horizontal, bit 3 vertical retrace).
    virtual std::uint8_t ReadCgaStatus() { return 0x09; }
};

class Display {
  public:
    // `terminal_columns`: the width the host has, which the screen takes
    // once it follows the width.
    Display(int rows, Adapter adapter, DisplayAdapter& host, int terminal_columns = kScreenColumns);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // --- Text video memory: Columns() × Rows() cells, (character, attribute)
    // pairs, row by row. Offsets past the end belong to no screen cell.
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(columns_) * 2; }
    // A scroll of whole rows moves the rows' places, not their bytes: the
    // video memory is put back in row order when it is asked for whole.
    // Writing through it may change any row: every row is marked changed.
    std::uint8_t* VideoMemory() {
        changed_rows_.assign(changed_rows_.size(), 1);
        return RowsInOrder();
    }
    const std::uint8_t* VideoMemory() const { return RowsInOrder(); }
    // The bytes of a row (1..Rows()), RowBytes() of them.
    const std::uint8_t* RowCells(int row) const {
        return RowStart(static_cast<std::size_t>(row - 1));
    }
    // The byte `offset` of the video memory, for a writer that has called
    // ForgetGlyphs (or MarkChanged) for the cells it writes; the bytes behind
    // it up to its row's end follow it.
    std::uint8_t* BytesAt(std::size_t offset) { return ByteAt(offset); }
    const std::uint8_t* BytesAt(std::size_t offset) const { return ByteAt(offset); }
    // The same for the `count` bytes from `offset` on, where they lie one
    // after another; null where they cross into a row that lies elsewhere.
    std::uint8_t* BytesRun(std::size_t offset, std::size_t count);
    std::size_t VideoMemorySize() const { return static_cast<std::size_t>(rows_) * RowBytes(); }
    std::uint8_t CharAt(int col, int row) const;  // 1-based; 0 outside the screen
    std::uint8_t AttrAt(int col, int row) const;
    std::string RowText(int row) const;  // the characters of a row, as bytes

    // --- The glyph plane beside the bytes: cells that show characters code
    // page 437 lacks. PutCluster puts one grapheme cluster at a cell (1-based)
    // with its width; a wide one takes col and col + 1, and stands as a
    // blank when it would cross the last column. The byte cells get the
    // cluster's code page 437 stand-in, so that everything reading bytes
    // keeps working. A cluster with a code page 437 form of its own is
    // stored as that byte alone.
    void PutCluster(int col, int row, std::string_view cluster, std::uint8_t attr);
    // The same, where the caller has the cluster's width (text::ClusterWidth)
    // at hand.
    void PutCluster(int col, int row, std::string_view cluster, std::uint8_t attr, int width);
    // The same for clusters of one row, one after another.
    void PutClusters(int row, const ClusterCell* cells, std::size_t count);
    // The cell's UTF-8: its cluster, or its byte's character; empty for a
    // wide cluster's tail and outside the screen.
    std::string CellText(int col, int row) const;
    std::string RowUtf8(int row) const;  // the row as UTF-8, tails left out
    // The cell's glyph; null where the byte is all the cell shows.
    const Glyph* GlyphAt(int col, int row) const;
    // The UTF-8 of a glyph's cluster of several characters (Joined).
    std::string_view JoinedCluster(const Glyph& glyph) const {
        return joined_[glyph.ch - Glyph::kJoined];
    }
    // The glyphs of a row's cells, one a column (kind kNone where the byte
    // is all the cell shows); null for a row that holds none.
    const Glyph* RowGlyphs(int row) const {
        return RowHasGlyphs(row) ? glyph_rows_[static_cast<std::size_t>(row - 1)]->cells.data()
                                 : nullptr;
    }
    bool HasGlyphs() const { return glyph_cells_ > 0; }
    bool RowHasGlyphs(int row) const {
        return glyph_cells_ > 0 && row >= 1 && row <= rows_ &&
               glyph_rows_[static_cast<std::size_t>(row - 1)]->count > 0;
    }
    // A number that changes with every change of the row's clusters and
    // goes with them when a scroll moves them: a host that drew the row with
    // the same bytes and the same stamp shows it as it is. 0 for a row that
    // never held one.
    std::uint64_t GlyphStamp(int row) const {
        return row >= 1 && row <= static_cast<int>(glyph_rows_.size())
                   ? glyph_rows_[static_cast<std::size_t>(row - 1)]->stamp
                   : 0;
    }
    // Every writer of bytes calls this first for the cells it writes
    // (`count` cells from cell index `first`, rows running on): they lose
    // their clusters and links, and the other half of a wide one cut in two
    // becomes a blank; their rows are marked changed. Costs little while
    // the screen holds neither clusters nor links.
    void ForgetGlyphs(std::size_t first, std::size_t count) {
        MarkChanged(first, count);
        if (glyph_cells_ > 0) ForgetGlyphCells(first, count);
        if (link_cells_ > 0) ForgetLinkCells(first, count);
    }

    // --- What changed since the host last drew: a mark for each row, set
    // for the rows of the cells every writer writes, and moved with the
    // rows by a scroll of the screen's whole width, so that a host passes
    // the unmarked rows of what it drew without comparing them.
    void MarkChanged(std::size_t first, std::size_t count);  // cells, as ForgetGlyphs
    bool RowChanged(int row) const {                         // 1-based
        return changed_rows_[static_cast<std::size_t>(row - 1)] != 0;
    }
    // The host has drawn every row as it is now.
    void ForgetChanges() { changed_rows_.assign(changed_rows_.size(), 0); }

    // --- The link plane beside the bytes: cells that lead to a web
    // address, which a host that can may let the user open. SetLink gives
    // `count` cells from a cell (1-based, the row's end the limit) the
    // address, after their bytes are written; they keep it through a
    // scroll and lose it when bytes are written over them.
    void SetLink(int col, int row, int count, std::string_view address);
    // The address of the cell's link; empty where it has none.
    std::string_view LinkAt(int col, int row) const;
    bool RowHasLinks(int row) const {
        return link_cells_ > 0 && row >= 1 && row <= rows_ &&
               row_links_[static_cast<std::size_t>(row - 1)] > 0;
    }

    // --- Video BIOS.
    std::uint8_t VideoMode();
    void SetCursorShape(std::uint8_t start, std::uint8_t end);
    void SetCursorPosition(int col, int row);  // 1-based, kept on the screen
    CursorState ReadCursor();
    // Bright backgrounds (off) or blinking (on), on an EGA or better.
    void SetBlinking(bool on);
    // The adapter probes, newest first: each says whether the BIOS knows the
    // call (VGA state buffer size, VGA video addressing, EGA information).
    bool ProbeVgaState();
    bool ProbeVgaAddressing();
    bool ProbeEgaInfo();
    Adapter adapter() const { return adapter_; }
    bool BrightBackgrounds() const { return bright_backgrounds_; }

    // --- Adapter and timer ports. Reads of the CGA status register report a
    // retrace.
    std::uint8_t PortIn(std::uint16_t port);
    void PortOut(std::uint16_t port, std::uint8_t value);

    // --- Hardware cursor. Hidden when the start line has bit 5 set or is
    // greater than the end line.
    int CursorColumn() const { return cursor_col_; }
    int CursorRowOnScreen() const { return cursor_row_; }
    std::uint8_t CursorStart() const { return cursor_start_; }
    std::uint8_t CursorEnd() const { return cursor_end_; }
    bool CursorVisible() const;

    // --- DOS console: current attribute, window, output position (the
    // hardware cursor, window-relative), writing, line insert and delete.
    std::uint8_t TextAttr() const { return text_attr_; }
    void SetTextAttr(std::uint8_t attr) { text_attr_ = attr; }
    const TextWindow& Window() const { return window_; }
    void SetWindow(int x1, int y1, int x2, int y2);  // ignored when not on screen
    void GotoXY(int col, int row);                   // window-relative; ignored outside
    int WhereX() const;                              // window-relative column
    int WhereY() const;                              // window-relative row
    void WriteText(std::string_view text);           // wraps at the window edge, scrolls
    void InsLine();
    void DelLine();
    void ClrScr();
    void TextMode3();  // colour text; clears, window = screen
    std::vector<ScrollEvent> TakeScrolls();

    // --- Showing it, through the host's adapter.
    void Bell() { host_.RingBell(); }
    // Brings the host's screen up to date with the cell buffer and cursor.
    void Present() { host_.PresentCells(*this); }
    // The next Present paints the whole screen again, whatever it shows.
    void RepaintAll() { host_.RepaintAll(); }
    void SetTitle(std::string_view title) { host_.ShowTitle(title); }

    // --- Screen size changes, as the host reports them. Resize changes the
    // screen to `rows` rows, and to the terminal's columns where it follows
    // the width: cells kept where they still exist, new ones blank (7 on
    // 0), window = whole screen, resize flag set; the keyboard has the
    // screen painted again at the new size.
    void Resize(int rows, int terminal_columns = kScreenColumns);
    // From now on the screen is as wide as the terminal (kMinWideColumns at
    // least) instead of 80 columns: for a manual whose text flows.
    void FollowWidth();
    bool FollowsWidth() const { return follows_width_; }
    // The narrowest terminal the screen is shown on.
    int MinColumns() const { return follows_width_ ? kMinWideColumns : kScreenColumns; }
    bool ResizePending() const { return resize_pending_; }
    void AcknowledgeResize() { resize_pending_ = false; }
    // True once for each change of size the keyboard has not taken yet: a
    // host's idle call returns then, so that the program redraws.
    bool AnnounceResize();

  private:
    int ColumnsFor(int terminal_columns) const;
    void Reshape(int rows, int columns);
    std::size_t CellsPerRow() const { return static_cast<std::size_t>(columns_); }
    std::size_t CellIndex(int col, int row) const {
        return static_cast<std::size_t>(row - 1) * CellsPerRow() +
               static_cast<std::size_t>(col - 1);
    }
    // Where row `row` (from 0), a byte and a cell (by index) lie.
    std::uint8_t* RowStart(std::size_t row) const {
        return video_.data() + row_places_[row] * RowBytes();
    }
    std::uint8_t* ByteAt(std::size_t offset) const {
        return RowStart(offset / RowBytes()) + offset % RowBytes();
    }
    std::uint8_t* CellBytes(std::size_t cell) const {
        return RowStart(cell / CellsPerRow()) + cell % CellsPerRow() * 2;
    }
    // The rows put back in order where a scroll moved their places; the
    // video memory, row after row.
    std::uint8_t* RowsInOrder() const;
    void PlaceRowsInOrder() const;
    void ScrollWindow(int lines);  // > 0 up (delete line), < 0 down (insert line)
    void PutCell(int col, int row, std::uint8_t ch, std::uint8_t attr);
    void FillRow(int row, int x1, int x2, std::uint8_t attr);
    bool EgaOrBetter() const { return adapter_ == Adapter::kEga || adapter_ == Adapter::kVga; }
    void ForgetGlyphCells(std::size_t first, std::size_t count);
    Glyph& GlyphOf(std::size_t cell) {
        return glyph_rows_[cell / CellsPerRow()]->cells[cell % CellsPerRow()];
    }
    struct GlyphRow;
    void SetGlyph(GlyphRow& line, Glyph& glyph, GlyphKind kind, char32_t ch);
    char32_t JoinedCode(std::string_view cluster);
    void DropUnusedJoined();
    void ClearGlyph(std::size_t cell);
    void Restamp(std::size_t row) { glyph_rows_[row]->stamp = ++last_stamp_; }
    // Eight bytes, so that a text's many characters stay few pages.
    struct Cp437Forms {
        char32_t ch = 0xFFFFFFFF;  // none
        bool has_exact = false;
        std::uint8_t exact = 0;
        std::uint8_t stand_in[2] = {};
    };
    static constexpr int kKeptFormBits = 11;
    Cp437Forms FormsOf(char32_t ch);
    Cp437Forms LearnForms(Cp437Forms& forms, char32_t ch);
    void PutOneCluster(int col, int row, std::string_view cluster, std::uint8_t attr, int width);
    void BreakWideAtEdges(int top, int bottom, int x1, int x2);
    void MoveGlyphRows(int top, int bottom, int x1, int x2, int lines);
    void ClearGlyphRow(GlyphRow& line);
    void SizeGlyphRows();
    void CountGlyphs();
    void ForgetLinkCells(std::size_t first, std::size_t count);
    void CountLinks();
    void DropUnusedAddresses();

    DisplayAdapter& host_;
    int rows_;
    int columns_ = kScreenColumns;
    int terminal_columns_;
    bool follows_width_ = false;
    Adapter adapter_;
    std::uint8_t video_mode_;
    bool bright_backgrounds_ = false;
    // The bytes of the rows, the place of each row's among them (in rows),
    // and whether a scroll has moved any: putting the rows back in order
    // for a reader of the whole video memory changes where the bytes lie,
    // not what the screen holds.
    mutable std::vector<std::uint8_t> video_;
    mutable std::vector<std::size_t> row_places_;
    mutable bool rows_moved_ = false;
    // The glyph plane, a row of Glyphs for each screen row once a cluster
    // has been put, so that a scroll of whole rows moves rows, not cells;
    // the cells that hold one, in all.
    struct GlyphRow {
        std::vector<Glyph> cells;
        int count = 0;  // the cells that hold one
        std::uint64_t stamp = 0;
    };
    // A scroll moves the rows' pointers, not their cells.
    std::vector<std::unique_ptr<GlyphRow>> glyph_rows_;
    int glyph_cells_ = 0;
    std::uint64_t last_stamp_ = 0;
    // The clusters of several characters the glyphs hold, each once, by
    // their number; those no cell holds are dropped when they grow many.
    std::vector<std::string> joined_;
    std::unordered_map<std::string, std::uint32_t> joined_numbers_;
    std::size_t joined_limit_ = kJoinedKept;
    static constexpr std::size_t kJoinedKept = 1024;
    // The code page 437 forms of the characters put last, by a hash of
    // them: a text's scripts bring the same characters again and again, some
    // hundreds of them in a text of several scripts.
    std::vector<Cp437Forms> forms_;
    // The link plane, an address number (from 1; 0 none) for each cell once
    // a link has been set; the addresses, each once, kept while any cell
    // holds a link; the cells that hold one, by row and in all.
    std::vector<std::uint32_t> links_;
    std::vector<std::string> addresses_;
    std::unordered_map<std::string, std::uint32_t> address_numbers_;
    std::vector<int> row_links_;
    int link_cells_ = 0;
    int cursor_col_ = 1, cursor_row_ = 1;
    std::uint8_t cursor_start_ = 6, cursor_end_ = 7;
    std::uint8_t text_attr_ = 0x07;
    TextWindow window_;
    std::vector<ScrollEvent> scrolls_;
    std::vector<std::uint8_t> changed_rows_;  // by row: 1 where it changed
    bool resize_pending_ = false;
    bool resize_announced_ = false;
};

}  // namespace tome::platform
