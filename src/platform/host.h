// The PC and DOS services the viewer is written against, as one interface.
//
// A Host owns the text screen (an 80-column cell buffer of character and
// attribute bytes, as text video memory holds them), the DOS console that
// writes into it (text attribute, text window, output position, insert and
// delete line, clear), the video BIOS and the adapter ports, the keyboard in
// the PC convention (an ordinary key is its byte; an extended key is 0, then
// its scan code), delays, the exit chain and the command line.
//
// The console logic on the cell buffer is shared here; a concrete host
// (terminal or headless) supplies the devices: showing the buffer, reading
// keys, waiting, time and the end of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tome::platform {

constexpr int kScreenColumns = 80;
constexpr int kRowBytes = kScreenColumns * 2;
constexpr int kMaxScreenRows = 255;  // the row count is a byte

// Video modes reported by the video BIOS.
constexpr std::uint8_t kModeColourText = 3;
constexpr std::uint8_t kModeMonoText = 7;

// Adapter ports.
constexpr std::uint16_t kPortCgaStatus = 0x3DA;
constexpr std::uint16_t kPortCgaModeControl = 0x3D8;
constexpr std::uint16_t kPortTimerControl = 0x43;
constexpr std::uint16_t kPortTimerChannel0 = 0x40;

// The registers a BIOS call reads and returns.
struct Regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;

    std::uint8_t al() const { return ax & 0xFF; }
    std::uint8_t ah() const { return ax >> 8; }
    std::uint8_t bl() const { return bx & 0xFF; }
    std::uint8_t bh() const { return bx >> 8; }
    std::uint8_t cl() const { return cx & 0xFF; }
    std::uint8_t ch() const { return cx >> 8; }
    std::uint8_t dl() const { return dx & 0xFF; }
    std::uint8_t dh() const { return dx >> 8; }
    void set_al(std::uint8_t v) { ax = (ax & 0xFF00) | v; }
    void set_ah(std::uint8_t v) { ax = (ax & 0x00FF) | (v << 8); }
    void set_bl(std::uint8_t v) { bx = (bx & 0xFF00) | v; }
    void set_bh(std::uint8_t v) { bx = (bx & 0x00FF) | (v << 8); }
    void set_cl(std::uint8_t v) { cx = (cx & 0xFF00) | v; }
    void set_ch(std::uint8_t v) { cx = (cx & 0x00FF) | (v << 8); }
    void set_dl(std::uint8_t v) { dx = (dx & 0xFF00) | v; }
    void set_dh(std::uint8_t v) { dx = (dx & 0x00FF) | (v << 8); }
};

// What kind of display adapter the host answers as.
enum class Adapter { kMda, kCga, kEga, kVga };

// The console's text window: 1-based screen corners, both included.
struct TextWindow {
    int x1 = 1, y1 = 1, x2 = kScreenColumns, y2 = 25;
};

// One scroll of part of the screen, done by insert or delete line; the
// terminal host turns these into terminal scrolls.
struct ScrollEvent {
    int top = 1, bottom = 25, left = 1, right = kScreenColumns;
    int lines = 0;  // > 0: content moved up (delete line); < 0: moved down
};

class Host {
  public:
    explicit Host(int rows, Adapter adapter);
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // --- Text video memory: 80 × Rows() cells, (character, attribute) pairs,
    // row by row. Offsets past the end belong to no screen cell.
    int Rows() const { return rows_; }
    std::uint8_t* VideoMemory() { return video_.data(); }
    const std::uint8_t* VideoMemory() const { return video_.data(); }
    std::size_t VideoMemorySize() const { return static_cast<std::size_t>(rows_) * kRowBytes; }
    std::uint8_t CharAt(int col, int row) const;  // 1-based; 0 outside the screen
    std::uint8_t AttrAt(int col, int row) const;
    std::string RowText(int row) const;  // the 80 characters of a row, as bytes

    // --- Video BIOS (interrupt 10h): mode (00h, 0Fh), cursor (01h, 02h,
    // 03h), blink control (1003h) and the adapter probes (1Ax, 12h, 1Ch).
    void VideoBios(Regs& r);
    Adapter adapter() const { return adapter_; }
    bool BrightBackgrounds() const { return bright_backgrounds_; }

    // --- Adapter and timer ports. Reads of the CGA status register report a
    // retrace; every access is recorded.
    std::uint8_t PortIn(std::uint16_t port);
    void PortOut(std::uint16_t port, std::uint8_t value);
    struct PortAccess {
        bool write;
        std::uint16_t port;
        std::uint8_t value;
    };
    const std::vector<PortAccess>& PortLog() const { return port_log_; }
    void ClearPortLog() { port_log_.clear(); }

    // --- Hardware cursor: 1-based position, scan-line shape. Hidden when the
    // start line has bit 5 set or is greater than the end line.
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
    void ClrEol();
    void TextMode3();  // 80 columns of colour text; clears, window = screen
    void SetConsoleRetraceWait(bool on) { console_retrace_wait_ = on; }
    bool ConsoleRetraceWait() const { return console_retrace_wait_; }
    std::vector<ScrollEvent> TakeScrolls();

    // --- Keyboard in the PC convention.
    virtual bool KeyPressed() = 0;       // a key byte is waiting; never blocks
    virtual std::uint8_t ReadKey() = 0;  // takes one byte; waits when none is there
    // The DOS idle call made while waiting for a key: the screen is brought up
    // to date and the host sleeps until input (or a resize) may have come.
    virtual void Idle() = 0;

    // --- Time.
    virtual void Delay(int milliseconds) = 0;  // the screen is brought up to date first
    virtual std::uint64_t NowMilliseconds() = 0;
    virtual void Bell() = 0;

    // --- Screen size changes. The host resizes the cell buffer itself (the
    // window becomes the whole new screen); the viewer redraws when it sees
    // the flag.
    bool ResizePending() const { return resize_pending_; }
    void AcknowledgeResize() { resize_pending_ = false; }

    // --- Exit chain, as a DOS run-time keeps it: a module reads the current
    // handler, installs its own, and its handler puts the old one back.
    using ExitHandler = std::function<void()>;
    ExitHandler ExitProc() const { return exit_proc_; }
    void SetExitProc(ExitHandler handler) { exit_proc_ = std::move(handler); }
    void RunExitChain();
    // Ends the program: runs the exit chain, then the host ends the process.
    [[noreturn]] void Halt(int exit_code);

    // --- Command line (the arguments after the program name) and standard
    // output. Standard output written while the screen is taken reaches the
    // terminal once the screen has been given back.
    const std::vector<std::string>& Arguments() const { return arguments_; }
    void SetArguments(std::vector<std::string> args) { arguments_ = std::move(args); }
    virtual void WriteStdout(std::string_view text) = 0;

    // Brings the terminal up to date with the cell buffer and cursor.
    virtual void Present() = 0;

  protected:
    // Changes the screen to `rows` rows: cells kept where they still exist,
    // new rows blank (7 on 0), window = whole screen, resize flag set.
    void ResizeScreen(int rows);
    void SetAdapter(Adapter adapter) { adapter_ = adapter; }
    void SetVideoMode(std::uint8_t mode) { video_mode_ = mode; }
    virtual void OnBiosCall(const Regs& in) { (void)in; }
    // The CGA status register as read now (bit 0 horizontal, bit 3 vertical retrace).
    virtual std::uint8_t ReadCgaStatus() { return 0x09; }
    [[noreturn]] virtual void EndProcess(int exit_code) = 0;

  private:
    void ScrollWindow(int lines);  // > 0 up (delete line), < 0 down (insert line)
    void PutCell(int col, int row, std::uint8_t ch, std::uint8_t attr);
    void FillRow(int row, int x1, int x2, std::uint8_t attr);

    int rows_;
    Adapter adapter_;
    std::uint8_t video_mode_;
    bool bright_backgrounds_ = false;
    std::vector<std::uint8_t> video_;
    std::vector<PortAccess> port_log_;
    int cursor_col_ = 1, cursor_row_ = 1;
    std::uint8_t cursor_start_ = 6, cursor_end_ = 7;
    std::uint8_t text_attr_ = 0x07;
    TextWindow window_;
    bool console_retrace_wait_ = false;
    std::vector<ScrollEvent> scrolls_;
    bool resize_pending_ = false;
    ExitHandler exit_proc_;
    std::vector<std::string> arguments_;
};

}  // namespace tome::platform
