// The console toolkit on the terminal host: a demonstration screen (frames
// of every style, all 16 × 16 colour pairs, the 256 code page 437 glyphs, a
// window with a shadow, the line editor, blinking or bright backgrounds) and a mode that shows the
// code of each key as the program reads it. The end-to-end tests of the terminal host drive it.
//
//   tome-console-demo           the demonstration screen
//   tome-console-demo --keys    the code of each key pressed ("key 0 73")
//   tome-console-demo --throw   the screen, then an uncaught exception at
//                               the first key (tests the way out it takes)
//   tome-console-demo --unicode cells of mixed scripts, wide characters at
//                               the last column and cut in half; a key
//                               changes some of them in place
#include <cstdio>
#include <stdexcept>
#include <string>

#include "console/intensity.h"
#include "console/keyboard.h"
#include "console/regions.h"
#include "console/timer.h"
#include "console/video.h"
#include "platform/terminal/platform.h"

namespace {

using tome::console::Keyboard;
using tome::console::Regions;
using tome::console::Timer;
using tome::console::Video;
using tome::platform::Services;

constexpr int kBarFore = 15, kBarBack = 1;
constexpr int kGridCol = 2, kGridRow = 3;     // colour pairs: a row per background
constexpr int kGlyphCol = 38, kGlyphRow = 3;  // 8 rows of 32 codes
constexpr int kFrameCol = 38, kFrameRow = 13, kFrameWidth = 8, kFrameHeight = 5;
constexpr int kEditorRow = 21;
constexpr int kFrameStyles = 5;
constexpr int kWindowShadowStyle = 7;  // a double frame with a shadow

const char* const kUsage = "usage: tome-console-demo [--keys | --throw | --unicode]\n";

std::string Hex(int byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

class Demo {
  public:
    explicit Demo(Services services)
        : host_(services.display),
          video_(services.display),
          regions_(video_),
          keyboard_(video_, regions_, services.keys),
          timer_(services.display, services.exit) {
        video_.VideoInit();
        regions_.RegionsInit();
        keyboard_.KeyboardInit();
        timer_.TimerInit();
        tome::console::SetBrightBackground(video_, AdapterClass());
    }

    void Demonstrate(bool throw_at_first_key);
    void ShowKeyCodes();
    void ShowUnicode();

  private:
    std::uint8_t AdapterClass();
    void DrawScreen();
    void DrawColourPairs();
    void DrawGlyphs();
    void DrawFrames();
    void DrawStatus(std::string_view text);
    void ShowWindow();
    void EditALine();
    void ToggleBlinking();
    void DrawKeyScreen();
    void DrawUnicodeScreen();
    void ChangeUnicodeCells();

    tome::platform::Display& host_;
    Video video_;
    Regions regions_;
    Keyboard keyboard_;
    Timer timer_;
    std::string edited_ = "some text";
    int keys_read_ = 0;
    bool blinking_ = false;
};

std::uint8_t Demo::AdapterClass() {
    if (!video_.IsColourScreen()) return tome::console::kAdapterMono;
    return video_.IsEgaOrBetter() ? tome::console::kAdapterEgaVga : tome::console::kAdapterCga;
}

void Demo::DrawScreen() {
    const int rows = host_.Rows();
    regions_.HideCursor();
    video_.ClearBlock(1, 1, 80, rows, 7, 0);
    video_.ClearBlock(1, 1, 80, 1, kBarFore, kBarBack);
    video_.WriteCentred(1, 80, 1, kBarFore, kBarBack, "The console toolkit");
    DrawColourPairs();
    DrawGlyphs();
    DrawFrames();
    video_.WriteText(2, kEditorRow - 1, 7, 0, "The line editor:");
    video_.WriteText(2, kEditorRow, 7, 0, "Last line typed: " + edited_);
    DrawStatus(" W window with a shadow  E edit a line  B blink  K key codes  Q quit");
}

// Each pair shows its own attribute byte, background in the high digit.
void Demo::DrawColourPairs() {
    video_.WriteText(kGridCol, kGridRow - 1, 7, 0, "Colour pairs");
    for (int back = 0; back < 16; ++back)
        for (int fore = 0; fore < 16; ++fore)
            video_.PutText(kGridCol + fore * 2, kGridRow + back, Video::MakeAttr(fore, back),
                           Hex(back * 16 + fore));
}

void Demo::DrawGlyphs() {
    video_.WriteText(kGlyphCol, kGlyphRow - 1, 7, 0, "Code page 437");
    for (int code = 0; code < 256; ++code)
        video_.PutText(kGlyphCol + code % 32, kGlyphRow + code / 32, Video::MakeAttr(15, 0),
                       std::string(1, static_cast<char>(code)));
}

void Demo::DrawFrames() {
    video_.WriteText(kFrameCol, kFrameRow - 1, 7, 0, "Frame styles");
    for (int style = 0; style < kFrameStyles; ++style) {
        const int x1 = kFrameCol + style * kFrameWidth, x2 = x1 + kFrameWidth - 2;
        const int y2 = kFrameRow + kFrameHeight - 1;
        video_.ClearBlock(x1, kFrameRow, x2, y2, 14, 1);
        video_.DrawFrame(x1, kFrameRow, x2, y2, 14, 1, style);
        video_.WriteCentred(x1, x2, kFrameRow + 2, 14, 1, std::to_string(style));
    }
}

void Demo::DrawStatus(std::string_view text) {
    const int row = host_.Rows();
    video_.ClearBlock(1, row, 80, row, 0, 7);
    video_.WriteText(1, row, 0, 7, text);
}

void Demo::ShowWindow() {
    regions_.OpenWindow(20, 7, 60, 13, 15, 4, kWindowShadowStyle);
    video_.WriteCentred(21, 59, 9, 15, 4, "A window with a shadow");
    video_.WriteCentred(21, 59, 11, 15, 4, "Press a key to close it");
    keyboard_.GetKey();
    regions_.CloseWindow();
}

void Demo::EditALine() {
    std::uint8_t exit_key = 0;
    std::string text = edited_;
    host_.SetTextAttr(Video::MakeAttr(7, 0));
    keyboard_.EditField(2, kEditorRow, 40, "Type a line: ", text, exit_key);
    regions_.HideCursor();
    edited_ = text;
    video_.ClearBlock(1, kEditorRow, 80, kEditorRow, 7, 0);
    video_.WriteText(2, kEditorRow, 7, 0, "Last line typed: " + edited_);
}

// Attribute bit 7 as blinking, or as bright backgrounds again.
void Demo::ToggleBlinking() {
    blinking_ = !blinking_;
    if (blinking_) {
        tome::console::SetBlinking(video_, AdapterClass());
    } else {
        tome::console::SetBrightBackground(video_, AdapterClass());
    }
}

void Demo::Demonstrate(bool throw_at_first_key) {
    DrawScreen();
    const tome::console::Keyboard::Layer screen(keyboard_, [this] {
        DrawScreen();
        return true;
    });
    for (;;) {
        const std::uint8_t key = keyboard_.GetKey();
        if (throw_at_first_key) throw std::runtime_error("the demonstration throws, as asked");
        if (keyboard_.KeyIsExtended) continue;
        switch (key) {
            case 'w':
            case 'W':
                ShowWindow();
                break;
            case 'e':
            case 'E':
                EditALine();
                break;
            case 'b':
            case 'B':
                ToggleBlinking();
                break;
            case 'k':
            case 'K':
                ShowKeyCodes();
                return;
            case 'q':
            case 'Q':
            case tome::console::kKeyEsc:
                return;
            default:
                break;
        }
    }
}

void Demo::DrawKeyScreen() {
    const int rows = host_.Rows();
    regions_.HideCursor();
    video_.ClearBlock(1, 1, 80, rows, 7, 0);
    video_.ClearBlock(1, 1, 80, 1, kBarFore, kBarBack);
    video_.WriteText(2, 1, kBarFore, kBarBack, "Key codes: press keys; Ctrl+C ends");
    video_.WriteText(1, 2, 14, 0, "last: none");
    host_.SetWindow(1, 3, 80, rows);
    host_.SetTextAttr(Video::MakeAttr(7, 0));
}

// Every key read is numbered and shown on row 2; the list below scrolls.
void Demo::ShowKeyCodes() {
    DrawKeyScreen();
    const tome::console::Keyboard::Layer screen(
        keyboard_,
        [this] {
            DrawKeyScreen();
            return true;
        },
        tome::console::Keyboard::Layer::kWhole);
    for (;;) {
        const std::uint8_t key = keyboard_.GetKey();
        std::string text = "#";
        text += std::to_string(++keys_read_) + " key ";
        if (keyboard_.KeyIsExtended) text += "0 ";
        text += std::to_string(key);
        video_.ClearBlock(1, 2, 80, 2, 14, 0);
        video_.WriteText(1, 2, 14, 0, "last: " + text);
        host_.WriteText(text + "\r\n");
    }
}

void Demo::DrawUnicodeScreen() {
    regions_.HideCursor();
    video_.ClearBlock(1, 1, 80, host_.Rows(), 7, 0);
    video_.ClearBlock(1, 1, 80, 1, kBarFore, kBarBack);
    video_.WriteText(2, 1, kBarFore, kBarBack, "Unicode cells: a key changes them; q ends");
    const std::uint8_t plain = Video::MakeAttr(7, 0), bright = Video::MakeAttr(14, 1);
    video_.PutUtf8(2, 3, plain,
                   "Cafe\u0301 \u0416\u0438\u0437\u043D\u044C \u65E5\u672C\u8A9E "
                   "\U0001F600 \u2764\uFE0F \u03A9\u03BC\u03AD\u03B3\u03B1 x\u0302y",
                   78);
    video_.PutUtf8(77, 5, bright, "ab\u65E5", 4);           // 日 in the last two columns
    video_.PutUtf8(10, 6, plain, "\u65E5\u672C\u4E2D", 6);  // then 日 cut in half
    video_.PutText(11, 6, plain, "+");
    video_.PutUtf8(79, 7, plain, "x\u65E5", 2);  // 日 would cross the last column
    host_.PutCluster(80, 8, "\u65E5", plain);
}

// Changes that keep every byte and change the character (Ж to Д, the same
// stand-in), cut a wide character shown, and put narrow ones over one.
void Demo::ChangeUnicodeCells() {
    const std::uint8_t plain = Video::MakeAttr(7, 0);
    video_.PutUtf8(7, 3, plain, "\u0414", 1);
    video_.PutText(13, 6, plain, "!");
    video_.PutText(79, 5, plain, "cd");
    video_.PutUtf8(1, 7, plain, "\u4E2D\u6587", 4);
    video_.WriteText(2, 10, 7, 0, "changed");
}

void Demo::ShowUnicode() {
    DrawUnicodeScreen();
    const tome::console::Keyboard::Layer screen(keyboard_, [this] {
        DrawUnicodeScreen();
        return true;
    });
    for (;;) {
        const std::uint8_t key = keyboard_.GetKey();
        if (key == 'q' || key == tome::console::kKeyEsc) return;
        ChangeUnicodeCells();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    auto terminal = tome::platform::TerminalPlatform::Open();
    const Services services = terminal->services();
    if (argc > 2 || (argc == 2 && mode != "--keys" && mode != "--throw" && mode != "--unicode")) {
        services.command_line.WriteStdout(kUsage);
        services.exit.Halt(2);
    }
    Demo demo(services);
    if (mode == "--keys") {
        demo.ShowKeyCodes();
    } else if (mode == "--unicode") {
        demo.ShowUnicode();
    } else {
        demo.Demonstrate(mode == "--throw");
    }
    services.display.TextMode3();
    services.command_line.WriteStdout("The console demonstration has ended.\n");
    services.exit.Halt(0);
}
