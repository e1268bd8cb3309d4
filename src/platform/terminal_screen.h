// The terminal as ncursesw drives it: taking and giving back the screen and
// the tty modes, and showing cells of the PC text screen on it.
#pragma once

#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal_host.h"

struct screen;  // ncurses' SCREEN

namespace tome::platform {

class TerminalScreen {
  public:
    // Takes the terminal on `fd`: the alternate screen, and the tty modes
    // the host reads keys in (no echo, no line editing, no flow control, so
    // that Ctrl+S and Ctrl+Q are keys; signals from Ctrl+C and Ctrl+Z stay).
    // Null, with the reason in `error`, when the terminal cannot be used.
    static std::unique_ptr<TerminalScreen> Start(int fd, const std::string& term, ColourDepth depth,
                                                 bool utf8, std::string& error);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // Gives the terminal back as it was found; Resume takes it again.
    void Leave();
    void Resume();
    // Sets the key modes again and redraws, after the program was stopped
    // and continued from outside.
    void Reclaim();
    bool Left() const { return left_; }

    // The tty modes as found, and what a crash writes to put the terminal back.
    const termios& OriginalModes() const { return original_modes_; }
    std::string RestoreSequence() const;

    void Resize(int rows, int cols);
    // Moves rows top..bottom (1-based) of the terminal up by `lines`
    // (negative: down), as the terminal's own scroll.
    void ScrollRows(int top, int bottom, int lines);
    // Puts `count` cells (character, attribute pairs) at the start of a row.
    void PutRow(int row, const std::uint8_t* cells, int count, bool bright_backgrounds);
    // A blank screen with these lines centred on it.
    void ShowNotice(const std::vector<std::string>& lines);
    void PlaceCursor(int col, int row, bool visible);
    // The next Update redraws the whole terminal.
    void RedrawAll();
    void Update();
    void Bell();

  private:
    TerminalScreen(int fd, ColourDepth depth, bool utf8) : fd_(fd), depth_(depth), utf8_(utf8) {}
    void SetKeyModes();
    int PairFor(int fore, int back);

    int fd_;
    ColourDepth depth_;
    bool utf8_;
    std::FILE* file_ = nullptr;
    ::screen* screen_ = nullptr;
    termios original_modes_ = {};
    bool left_ = false;
    bool short_of_pairs_ = false;  // fewer colour pairs than colour combinations
    std::vector<int> pairs_;       // ncurses pair numbers by terminal colours; 0: not yet made
};

}  // namespace tome::platform
