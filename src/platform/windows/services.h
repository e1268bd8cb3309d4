// The console's keyboard, clock, exit chain and standard output, each on
// the shared console session.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/display.h"
#include "platform/services.h"
#include "platform/windows/console_keys.h"

namespace tome::platform {

class ConsoleSession;

// Keys read from the console as key events, in the PC convention.
class ConsoleKeys : public KeyInput {
  public:
    ConsoleKeys(ConsoleSession& session, Display& display) : session_(session), display_(display) {}

    bool KeyPressed() override;
    std::uint8_t ReadKey() override;
    char32_t LastCharacter() override { return last_character_; }
    // Returns when a key may be there, or once for each change of screen
    // size (the program redraws then), else sleeps until console input or a
    // control event comes.
    void Idle() override;

  private:
    ConsoleSession& session_;
    Display& display_;
    ConsoleKeyQueue pending_;
    char32_t last_character_ = 0;
};

// Keys typed during a delay stay with the console until the program asks.
class ConsoleClock : public Clock {
  public:
    ConsoleClock(ConsoleSession& session, Display& display)
        : session_(session), display_(display) {}

    void Delay(int milliseconds) override;
    std::uint64_t NowMilliseconds() override;

  private:
    ConsoleSession& session_;
    Display& display_;
};

class ConsoleExit : public ExitChain {
  public:
    explicit ConsoleExit(ConsoleSession& session) : session_(session) {}

  protected:
    [[noreturn]] void EndProcess(int exit_code) override;

  private:
    ConsoleSession& session_;
};

// Standard output, held while the screen is taken.
class ConsoleCommandLine : public CommandLine {
  public:
    explicit ConsoleCommandLine(ConsoleSession& session) : session_(session) {}
    void WriteStdout(std::string_view text) override;

  private:
    ConsoleSession& session_;
};

}  // namespace tome::platform
