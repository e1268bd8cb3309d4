// The key reader every key loop uses, and the one-line editor.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/regions.h"
#include "platform/pc_keys.h"
#include "platform/services.h"

namespace tome::console {

namespace scan = platform::scan;
using platform::kKeyBackspace, platform::kKeyEnter, platform::kKeyEsc, platform::kKeyTab;

// How the line editor holds its text: code page 437 bytes, one a cell, or
// UTF-8 edited by whole grapheme clusters, a wide one taking two cells.
enum class TextCoding { kCp437, kUtf8 };

class Keyboard {
  public:
    Keyboard(Video& video, Regions& regions, platform::KeyInput& keys)
        : video_(video), regions_(regions), keys_(keys) {}

    // A piece of the screen (the page, a menu, a question ...) drawn over
    // the pieces below it for as long as it lives. After a change of screen
    // size the keyboard paints the pieces again at the new size, oldest
    // first, from the newest that covers the whole screen; so the loops
    // wait for real keys only. `repaint` is false when its piece no longer
    // fits the screen: its loop then reads Esc, which closes it.
    class Layer {
      public:
        enum Cover { kPart, kWhole };

        Layer(Keyboard& keyboard, std::function<bool()> repaint, Cover cover = kPart);
        ~Layer();
        Layer(const Layer&) = delete;
        Layer& operator=(const Layer&) = delete;

      private:
        friend class Keyboard;
        Keyboard& keyboard_;
        std::function<bool()> repaint_;
        Cover cover_;
    };

    void KeyboardInit();
    std::uint8_t GetKey();
    // Between two steps of a long job (a search, a send, a print): takes a
    // waiting key, if any, and is true for a plain Esc. A change of screen
    // size is taken too: the screen is redrawn, and `repaint` puts back
    // what the job shows over it.
    bool EscWaiting(const std::function<void()>& repaint = nullptr);

    void ConsoleWriteAt(int col, int row, std::string_view text);
    std::string EditLine(int col, int row, int field_length, std::string_view default_text,
                         std::uint8_t& exit_key, TextCoding coding = TextCoding::kCp437);
    // The prompt, then the field; the text may grow to text_limit columns
    // (at least the field's length), scrolling in the field.
    void EditField(int col, int row, int field_length, std::string_view prompt, std::string& text,
                   std::uint8_t& exit_key, int text_limit = 0,
                   TextCoding coding = TextCoding::kCp437);

    bool KeyIsExtended = false;
    // The character typed with the key last read; 0 for a special key. A
    // character with no code page 437 form comes as the key 254.
    char32_t LastChar = 0;
    bool InsertMode = true;
    bool EditorMono = false;

  private:
    bool RepaintAfterResize();
    std::uint8_t ReadWaitingKey();
    std::string Edit(int col, int row, int field_length, int text_limit,
                     std::string_view default_text, std::uint8_t& exit_key,
                     const std::function<void(int)>& paint_frame, TextCoding coding);
    void ShowEditCursor();

    Video& video_;
    Regions& regions_;
    platform::KeyInput& keys_;
    std::vector<Layer*> layers_;  // oldest first
};

}  // namespace tome::console
