// The platform for tests: the screen, keyboard, clock, exit chain, standard
// output, files and printer in memory. Each service keeps typed records of what the
// program did, and switches to inject what a real device might answer.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/files.h"
#include "platform/headless/launch.h"
#include "platform/pc_keys.h"
#include "platform/services.h"

namespace tome::platform {

// Thrown by the headless exit chain where a real one would end the process.
struct ProgramEnded {
    int exit_code;
};

// Thrown when the program waits for a key and the script has none left.
struct ScriptExhausted {};

// The display and its own adapter in one: what would be shown is counted,
// and the video BIOS calls and port accesses are recorded.
class HeadlessDisplay : public DisplayAdapter, public Display {
  public:
    explicit HeadlessDisplay(int rows = 25, Adapter adapter = Adapter::kVga)
        : Display(rows, adapter, *this) {}

    const std::vector<VideoCall>& VideoCalls() const { return video_calls_; }
    void ClearVideoCalls() { video_calls_.clear(); }
    const std::vector<PortAccess>& PortLog() const { return port_log_; }
    void ClearPortLog() { port_log_.clear(); }
    int Bells() const { return bells_; }
    int Presents() const { return presents_; }
    int Repaints() const { return repaints_; }
    const std::string& Title() const { return title_; }

    // Values the CGA status register gives, read in turn (the last repeats).
    void SetCgaStatusSequence(std::vector<std::uint8_t> values);

    void PresentCells(Display&) override { ++presents_; }
    void RepaintAll() override { ++repaints_; }
    void RingBell() override { ++bells_; }
    void ShowTitle(std::string_view title) override { title_ = title; }
    void OnVideoCall(const VideoCall& call) override { video_calls_.push_back(call); }
    void OnPortAccess(const PortAccess& access) override { port_log_.push_back(access); }
    std::uint8_t ReadCgaStatus() override;

  private:
    std::vector<VideoCall> video_calls_;
    std::vector<PortAccess> port_log_;
    std::vector<std::uint8_t> cga_status_ = {0x09};
    std::size_t cga_status_next_ = 0;
    int bells_ = 0;
    int presents_ = 0;
    int repaints_ = 0;
    std::string title_;
};

// Scripted keys, in the PC convention.
class HeadlessKeys : public KeyInput {
  public:
    explicit HeadlessKeys(Display& display) : display_(display) {}

    void PushKeys(std::string_view ordinary);  // each byte an ordinary key
    void PushKey(std::uint8_t ch);
    void PushExtended(std::uint8_t scan_code);
    // Each character of UTF-8 text as a keyboard types it.
    void TypeText(std::string_view utf8);
    std::size_t KeysLeft() const { return keys_.size(); }

    // Called when the program waits with no key left; it may push keys or
    // resize. If there are still none afterwards, ScriptExhausted is thrown.
    std::function<void()> on_idle;

    bool KeyPressed() override { return !keys_.empty(); }
    std::uint8_t ReadKey() override;
    char32_t LastCharacter() override { return last_character_; }
    void Idle() override;

  private:
    Display& display_;
    std::deque<KeyByte> keys_;
    char32_t last_character_ = 0;
};

// Time passes only by the program's own delays.
class HeadlessClock : public Clock {
  public:
    explicit HeadlessClock(Display& display) : display_(display) {}

    const std::vector<int>& Delays() const { return delays_; }
    void ClearDelays() { delays_.clear(); }

    void Delay(int milliseconds) override;
    std::uint64_t NowMilliseconds() override { return now_; }

  private:
    Display& display_;
    std::vector<int> delays_;
    std::uint64_t now_ = 0;
};

class HeadlessExit : public ExitChain {
  protected:
    [[noreturn]] void EndProcess(int exit_code) override { throw ProgramEnded{exit_code}; }
};

class HeadlessCommandLine : public CommandLine {
  public:
    const std::string& StdoutText() const { return stdout_; }
    void WriteStdout(std::string_view text) override { stdout_ += text; }

  private:
    std::string stdout_;
};

// The headless services together, as a test builds the program around them.
struct HeadlessPlatform {
    explicit HeadlessPlatform(int rows = 25, Adapter adapter = Adapter::kVga);
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    Services services() {
        return {display, keys,   clock,         exit,  command_line,   files,
                printer, drives, program_start, arena, expanded_memory};
    }

    // Called when the program waits with no key left (see HeadlessKeys).
    std::function<void(HeadlessPlatform&)> on_idle;

    HeadlessDisplay display;
    HeadlessKeys keys{display};
    HeadlessClock clock{display};
    HeadlessExit exit;
    HeadlessCommandLine command_line;
    HeadlessFiles files;
    HeadlessPrinter printer;
    HeadlessDrives drives;
    HeadlessProgramStart program_start;
    HeadlessArena arena;
    HeadlessExpandedMemory expanded_memory{0};
};

}  // namespace tome::platform
