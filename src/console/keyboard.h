// The key reader every key loop uses, and the one-line editor.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/regions.h"
#include "platform/pc_keys.h"
#include "platform/services.h"

namespace tome::console {

namespace scan = platform::scan;
using platform::kKeyBackspace, platform::kKeyEnter, platform::kKeyEsc, platform::kKeyTab;

class Keyboard {
  public:
    Keyboard(Video& video, Regions& regions, platform::KeyInput& keys)
        : video_(video), regions_(regions), keys_(keys) {}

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

    // Redraws the screen under every loop after a change of its size, before
    // GetKey hands the loop scan::kResize; set once by whoever owns the screen.
    std::function<void()> redrawScreen;

  private:
    std::string Edit(int col, int row, int field_length, std::string_view default_text,
                     std::uint8_t& exit_key, const std::function<void(int)>& paint_frame);
    void ShowEditCursor();

    Video& video_;
    Regions& regions_;
    platform::KeyInput& keys_;
};

}  // namespace tome::console
