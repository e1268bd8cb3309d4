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
    // Between two steps of a long job (a search, a send, a print): takes a
    // waiting key, if any, and is true for a plain Esc. A change of screen
    // size is taken too: the screen is redrawn, then `repaint` puts back
    // what the job shows over it.
    bool EscWaiting(const std::function<void()>& repaint = nullptr);

    void ConsoleWriteAt(int col, int row, std::string_view text);
    std::string EditLine(int col, int row, int field_length, std::string_view default_text,
                         std::uint8_t& exit_key);
    // The prompt, then the field; the text may grow to text_limit characters
    // (at least the field's length), scrolling in the field.
    void EditField(int col, int row, int field_length, std::string_view prompt, std::string& text,
                   std::uint8_t& exit_key, int text_limit = 0);

    bool KeyIsExtended = false;
    bool InsertMode = true;
    bool EditorMono = false;

    // Redraws the screen under every loop after a change of its size, before
    // GetKey hands the loop scan::kResize; set once by whoever owns the screen.
    std::function<void()> redrawScreen;

  private:
    std::string Edit(int col, int row, int field_length, int text_limit,
                     std::string_view default_text, std::uint8_t& exit_key,
                     const std::function<void(int)>& paint_frame);
    void ShowEditCursor();

    Video& video_;
    Regions& regions_;
    platform::KeyInput& keys_;
};

}  // namespace tome::console
