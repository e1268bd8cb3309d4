// The key reader every key loop uses, and the one-line editor.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/regions.h"

namespace tome::console {

// Scan codes of extended keys.
namespace scan {
constexpr std::uint8_t kShiftTab = 15, kAltC = 46;
constexpr std::uint8_t kF1 = 59, kF10 = 68;
constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77;
constexpr std::uint8_t kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
constexpr std::uint8_t kShiftF1 = 84, kShiftF3 = 86;
constexpr std::uint8_t kCtrlF10 = 103, kAltF1 = 104;
constexpr std::uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118;
constexpr std::uint8_t kCtrlHome = 119, kCtrlPgUp = 132;
}  // namespace scan

constexpr std::uint8_t kKeyEnter = 13, kKeyEsc = 27, kKeyBackspace = 8, kKeyTab = 9;

class Keyboard {
  public:
    Keyboard(Video& video, Regions& regions) : video_(video), regions_(regions) {}

    void KeyboardInit();
    std::uint8_t GetKey();

    void ConsoleWriteAt(int col, int row, std::string_view text);
    std::string EditLine(int col, int row, int field_length, std::string_view default_text,
                         std::uint8_t& exit_key);
    void EditField(int col, int row, int field_length, std::string_view prompt, std::string& text,
                   std::uint8_t& exit_key);

    bool KeyIsExtended = false;
    bool InsertMode = true;
    bool EditorMono = false;

    // Called by GetKey while it waits, when the screen has changed size; it is
    // expected to redraw and acknowledge the resize. Unset: the resize waits.
    std::function<void()> onResize;

  private:
    Video& video_;
    Regions& regions_;
};

}  // namespace tome::console
