// The terminal's keyboard, clock, exit chain and standard output: the keys
// and the clock wait on the waiter and hand its events to the screen owner.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/display.h"
#include "platform/services.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/waiter.h"

namespace tome::platform {

class TerminalScreenOwner;

// Keys read from the terminal and decoded into the PC convention.
class TerminalKeys : public KeyInput {
  public:
    TerminalKeys(TerminalWaiter& waiter, TerminalScreenOwner& owner, Display& display,
                 KeyDecoder decoder)
        : waiter_(waiter), owner_(owner), display_(display), decoder_(std::move(decoder)) {}

    bool KeyPressed() override;
    std::uint8_t ReadKey() override;
    char32_t LastCharacter() override { return decoder_.LastCharacter(); }
    // Returns when a key may be there, or once for each change of screen
    // size (the program redraws then), else sleeps until something comes.
    void Idle() override;

  private:
    void TakeEvents();
    void ReadInput();

    TerminalWaiter& waiter_;
    TerminalScreenOwner& owner_;
    Display& display_;
    KeyDecoder decoder_;
};

// Keys typed during a delay stay with the terminal until the program asks.
class TerminalClock : public Clock {
  public:
    TerminalClock(TerminalWaiter& waiter, TerminalScreenOwner& owner, Display& display)
        : waiter_(waiter), owner_(owner), display_(display) {}

    void Delay(int milliseconds) override;
    std::uint64_t NowMilliseconds() override;

  private:
    TerminalWaiter& waiter_;
    TerminalScreenOwner& owner_;
    Display& display_;
};

class TerminalExit : public ExitChain {
  public:
    explicit TerminalExit(TerminalScreenOwner& owner) : owner_(owner) {}

  protected:
    [[noreturn]] void EndProcess(int exit_code) override;

  private:
    TerminalScreenOwner& owner_;
};

// Standard output, held while the screen is taken.
class TerminalCommandLine : public CommandLine {
  public:
    explicit TerminalCommandLine(TerminalScreenOwner& owner) : owner_(owner) {}
    void WriteStdout(std::string_view text) override;

  private:
    TerminalScreenOwner& owner_;
};

}  // namespace tome::platform
