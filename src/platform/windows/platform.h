// The platform on the Windows console, through the classic console API.
//
// The reader draws into a console screen buffer of its own, made active
// while it has the screen; the user's buffer, its modes and the console
// title come back whenever the screen is given back: at the end of the exit
// chain, on Ctrl+C, Ctrl+Break and the console's close, on a crash and while
// a child program runs. The PC attribute byte is the console attribute, so
// cells are written as they stand (changed cells only). Keys come as console
// key events, turned into the PC convention by their virtual keys; a change
// of the console's size comes as an event too. Waiting blocks on the input
// handle.
//
// This header is kept free of the Windows headers: handles are held as
// void pointers.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/expanded_memory.h"
#include "platform/memory_arena.h"
#include "platform/program_start.h"
#include "platform/services.h"
#include "platform/windows/files.h"

namespace tome::platform {

// The console session: the handles, the user's state to give back, the
// reader's own screen buffer and the input read from the console.
class WindowsConsole {
  public:
    static constexpr int kMinRows = 24;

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

    void* ScreenBuffer() const { return screen_buffer_; }
    void* UserBuffer() const { return user_buffer_; }
    void* Input() const { return input_; }

    // The console's rows now (its window's height), the buffer resized to it.
    int ReadSize();
    void SetTitle(const std::wstring& title);
    // Console input gives keys and size changes; the user's modes otherwise.
    void KeysOnly();

  private:
    void* input_ = nullptr;
    void* user_buffer_ = nullptr;
    void* screen_buffer_ = nullptr;
    std::uint32_t user_input_mode_ = 0;
    std::wstring user_title_;
    std::wstring title_;
    int rows_ = 25;
    int columns_ = 80;
    bool taken_ = false;
};

class WindowsPlatform {
  public:
    static std::unique_ptr<WindowsPlatform> Open();
    ~WindowsPlatform();
    WindowsPlatform(const WindowsPlatform&) = delete;
    WindowsPlatform& operator=(const WindowsPlatform&) = delete;

    Services services() {
        return {display_, keys_,   clock_,         exit_,  command_line_,   files_,
                printer_, drives_, program_start_, arena_, expanded_memory_};
    }

    // The exit chain run from a console control event or a crash, at most once.
    void EndFromOutside(int exit_code);

  private:
    // The display's changed cells written to the reader's screen buffer.
    struct ConsoleDisplayAdapter : DisplayAdapter {
        explicit ConsoleDisplayAdapter(WindowsPlatform& p) : platform(p) {}
        void PresentCells(Display& display) override;
        void RepaintAll() override { platform.InvalidateAll(); }
        void RingBell() override;
        void ShowTitle(std::string_view title) override;
        WindowsPlatform& platform;
    };
    struct ConsoleKeys : KeyInput {
        explicit ConsoleKeys(WindowsPlatform& p) : platform(p) {}
        bool KeyPressed() override { return platform.KeyPressed(); }
        std::uint8_t ReadKey() override;
        void Idle() override { platform.Idle(); }
        WindowsPlatform& platform;
    };
    struct ConsoleClock : Clock {
        explicit ConsoleClock(WindowsPlatform& p) : platform(p) {}
        void Delay(int milliseconds) override { platform.Delay(milliseconds); }
        std::uint64_t NowMilliseconds() override;
        WindowsPlatform& platform;
    };
    struct ConsoleExit : ExitChain {
        explicit ConsoleExit(WindowsPlatform& p) : platform(p) {}
        [[noreturn]] void EndProcess(int exit_code) override;
        WindowsPlatform& platform;
    };
    struct ConsoleCommandLine : CommandLine {
        explicit ConsoleCommandLine(WindowsPlatform& p) : platform(p) {}
        void WriteStdout(std::string_view text) override;
        WindowsPlatform& platform;
    };
    struct ConsoleProgramStart : ProgramStart {
        explicit ConsoleProgramStart(WindowsPlatform& p) : platform(p) {}
        int Start(const std::string& path, const std::string& tail) override;
        void ResumeScreen() override;
        WindowsPlatform& platform;
    };

    explicit WindowsPlatform(Adapter adapter);

    // platform.cpp: taking and giving back, keys, waiting, control events.
    void TakeScreen();
    void GiveBackScreen();
    void RestoreConsole();
    [[noreturn]] void CannotTakeScreen();
    void ChildRunning(bool running);
    bool KeyPressed();
    void Idle();
    void Delay(int milliseconds);
    void ReadInput();
    void HandleControlEvents();
    void Resized();

    // present.cpp: the changed cells and the cursor written to the buffer.
    void Present();
    void InvalidateAll();
    void PresentCells();
    void PlaceCursor();
    std::uint16_t ConsoleAttribute(std::uint8_t attr) const;

    // program_start.cpp: the console lent to a child program. While lent,
    // console lines that change are printed on the user's screen.
    void LendConsole();
    void PrintLentRows(int last_row);

    WindowsConsole console_;
    bool lent_ = false;
    bool resize_announced_ = false;
    std::deque<std::uint8_t> keys_pending_;
    std::string held_stdout_;
    std::vector<std::uint8_t> shown_;  // the cells as the buffer holds them; empty: unknown
    int shown_cursor_col_ = 0, shown_cursor_row_ = 0;
    std::uint32_t shown_cursor_size_ = 0;
    bool shown_cursor_visible_ = false;
    std::vector<std::uint8_t> lent_cells_;  // the console as last printed while lent

    ConsoleDisplayAdapter display_adapter_{*this};
    Display display_;
    ConsoleKeys keys_{*this};
    ConsoleClock clock_{*this};
    ConsoleExit exit_{*this};
    ConsoleCommandLine command_line_{*this};
    WindowsFiles files_;
    WindowsPrinter printer_;
    WindowsDrives drives_;
    ConsoleProgramStart program_start_{*this};
    MemoryArena arena_;
    EmulatedExpandedMemory expanded_memory_{EmulatedExpandedMemory::KilobytesFromEnvironment()};
};

}  // namespace tome::platform
