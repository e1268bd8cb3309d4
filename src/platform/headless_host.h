// The host for tests: the screen, keyboard, clock and devices in memory.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace tome::platform {

// Thrown by a headless host where a real one would end the process.
struct ProgramEnded {
    int exit_code;
};

// Thrown when the program waits for a key and the script has none left.
struct ScriptExhausted {};

class HeadlessHost : public Host {
  public:
    explicit HeadlessHost(int rows = 25, Adapter adapter = Adapter::kVga);

    // Scripted keys, in the PC convention.
    void PushKeys(std::string_view ordinary);  // each byte an ordinary key
    void PushKey(std::uint8_t ch);
    void PushExtended(std::uint8_t scan_code);
    std::size_t KeysLeft() const { return keys_.size(); }

    // Called when the program waits with no key left; it may push keys or
    // resize. If there are still none afterwards, ScriptExhausted is thrown.
    std::function<void(HeadlessHost&)> on_idle;

    void Resize(int rows) { ResizeScreen(rows); }

    // What the program did.
    const std::vector<Regs>& BiosLog() const { return bios_log_; }
    void ClearBiosLog() { bios_log_.clear(); }
    const std::vector<int>& Delays() const { return delays_; }
    int Bells() const { return bells_; }
    int Presents() const { return presents_; }
    const std::string& StdoutText() const { return stdout_; }

    // Values the CGA status register gives, read in turn (the last repeats).
    void SetCgaStatusSequence(std::vector<std::uint8_t> values);

    bool KeyPressed() override;
    std::uint8_t ReadKey() override;
    void Idle() override;
    void Delay(int milliseconds) override;
    std::uint64_t NowMilliseconds() override { return clock_; }
    void Bell() override { ++bells_; }
    void WriteStdout(std::string_view text) override { stdout_ += text; }
    void Present() override { ++presents_; }

  protected:
    void OnBiosCall(const Regs& in) override { bios_log_.push_back(in); }
    std::uint8_t ReadCgaStatus() override;
    [[noreturn]] void EndProcess(int exit_code) override;

  private:
    std::deque<std::uint8_t> keys_;
    std::vector<Regs> bios_log_;
    std::vector<int> delays_;
    std::vector<std::uint8_t> cga_status_ = {0x09};
    std::size_t cga_status_next_ = 0;
    std::uint64_t clock_ = 0;
    int bells_ = 0;
    int presents_ = 0;
    std::string stdout_;
};

}  // namespace tome::platform
