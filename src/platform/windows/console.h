// The Windows console as the reader draws on it, through the classic
// console API: the handles, the user's state to give back, and the reader's
// own screen buffer, made active while it has the screen. The PC attribute
// byte is the console attribute, so cells are written as they stand
// (changed cells only).
//
// This header is kept free of the Windows headers: handles are held as
// void pointers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/windows/console_cells.h"

namespace tome::platform {

class WindowsConsole {
  public:
    WindowsConsole();
    ~WindowsConsole();
    WindowsConsole(const WindowsConsole&) = delete;
    WindowsConsole& operator=(const WindowsConsole&) = delete;

    bool Attached() const { return input_ != nullptr && user_buffer_ != nullptr; }
    int Rows() const { return rows_; }
    bool Taken() const { return taken_; }

    // The reader's buffer made active, its modes set; false when there is no
    // console to take.
    bool Take();
    // The user's buffer, modes and title back.
    void GiveBack();
    // The same from another thread or a crash: only calls that are safe then.
    void GiveBackInHaste();

    void* UserBuffer() const { return user_buffer_; }
    void* Input() const { return input_; }

    // The console's rows now (its window's height). The reader's buffer is
    // made as high as the window and shown from its top: a console that
    // scrolled its window on a resize would hide the top rows.
    int ReadSize();
    // The window is no longer of the size ReadSize last read.
    bool WindowResized() const;
    void SetTitle(const std::wstring& title);
    // Console input gives keys and size changes; the user's modes otherwise.
    void KeysOnly();
    void Bell();

    // The display's changed cells and its cursor written to the reader's
    // buffer.
    void Draw(const Display& display);
    // Forgets what the buffer shows: the next Draw writes every cell.
    void RedrawAll();

  private:
    std::uint16_t ConsoleAttribute(const Display& display, std::uint8_t attr) const;
    void PlaceCursor(const Display& display);

    // A cell as the buffer holds it.
    struct ShownCell {
        ConsoleChar ch;
        std::uint16_t attr = 0;
        bool operator==(const ShownCell&) const = default;
    };
    void* input_ = nullptr;
    void* user_buffer_ = nullptr;
    void* screen_buffer_ = nullptr;
    std::uint32_t user_input_mode_ = 0;
    std::wstring user_title_;
    std::wstring title_;
    int rows_ = 25;
    int columns_ = 80;
    bool taken_ = false;
    TwoCells two_cells_ = TwoCells::kStandIns;  // how the console takes two-cell characters
    std::vector<ShownCell> shown_;              // the cells of the buffer; empty: unknown
    int shown_cursor_col_ = 0, shown_cursor_row_ = 0;
    std::uint32_t shown_cursor_size_ = 0;
    bool shown_cursor_visible_ = false;
};

}  // namespace tome::platform
