// The terminal's keyboard, clock, exit chain and standard output, each on
// the shared terminal session.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/display.h"
#include "platform/services.h"
#include "platform/terminal/key_decoder.h"

namespace tome::platform {

class TerminalSession;

// Keys read from the terminal and decoded into the PC convention.
class TerminalKeys : public KeyInput {
  public:
    TerminalKeys(TerminalSession& session, Display& display, KeyDecoder decoder)
        : session_(session), display_(display), decoder_(std::move(decoder)) {}

    bool KeyPressed() override;
    std::uint8_t ReadKey() override;
    // Returns when a key may be there, or once for each change of screen
    // size (the program redraws then), else sleeps until something comes.
    void Idle() override;

  private:
    TerminalSession& session_;
    Display& display_;
    KeyDecoder decoder_;
};

// Keys typed during a delay stay with the terminal until the program asks.
class TerminalClock : public Clock {
  public:
    TerminalClock(TerminalSession& session, Display& display)
        : session_(session), display_(display) {}

    void Delay(int milliseconds) override;
    std::uint64_t NowMilliseconds() override;

  private:
    TerminalSession& session_;
    Display& display_;
};

class TerminalExit : public ExitChain {
  public:
    explicit TerminalExit(TerminalSession& session) : session_(session) {}

  protected:
    [[noreturn]] void EndProcess(int exit_code) override;

  private:
    TerminalSession& session_;
};

// Standard output, held while the screen is taken.
class TerminalCommandLine : public CommandLine {
  public:
    explicit TerminalCommandLine(TerminalSession& session) : session_(session) {}
    void WriteStdout(std::string_view text) override;

  private:
    TerminalSession& session_;
};

}  // namespace tome::platform
