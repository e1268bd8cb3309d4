// The platform services the layers above are written against, each behind
// its own small interface, and the one aggregate that hands them on.
//
// A service with more than one implementation (a host's and the headless) is an
// interface here or in its own header; adding one is a new member of
// Services and of the implementations that build it, nothing else.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/dos_files.h"
#include "platform/printer.h"

namespace tome::platform {

// The keyboard in the PC convention: an ordinary key is its byte; an
// extended key is 0, then its scan code.
class KeyInput {
  public:
    virtual ~KeyInput() = default;
    virtual bool KeyPressed() = 0;       // a key byte is waiting; never blocks
    virtual std::uint8_t ReadKey() = 0;  // takes one byte; waits when none is there
    // The Unicode character behind the key byte last read; 0 for a special
    // key and for the bytes of an extended one. A character with no code
    // page 437 form is read as the byte 254 with its character here. A key
    // source that knows bytes only gives none.
    virtual char32_t LastCharacter() { return 0; }
    // The DOS idle call made while waiting for a key: the screen is brought
    // up to date and the program sleeps until input (or a resize) may have
    // come.
    virtual void Idle() = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual void Delay(int milliseconds) = 0;  // the screen is brought up to date first
    virtual std::uint64_t NowMilliseconds() = 0;
};

// The exit chain, as a DOS run-time keeps it: a module reads the current
// handler, installs its own, and its handler puts the old one back.
class ExitChain {
  public:
    using Handler = std::function<void()>;
    virtual ~ExitChain() = default;
    Handler ExitProc() const { return exit_proc_; }
    void SetExitProc(Handler handler) { exit_proc_ = std::move(handler); }
    void RunExitChain();
    // Ends the program: runs the exit chain, then ends the process.
    [[noreturn]] void Halt(int exit_code);

  protected:
    [[noreturn]] virtual void EndProcess(int exit_code) = 0;

  private:
    Handler exit_proc_;
};

// The command line (the arguments after the program name) and standard
// output. Standard output written while the screen is taken reaches the
// terminal once the screen has been given back.
class CommandLine {
  public:
    virtual ~CommandLine() = default;
    const std::vector<std::string>& Arguments() const { return arguments_; }
    void SetArguments(std::vector<std::string> args) { arguments_ = std::move(args); }
    virtual void WriteStdout(std::string_view text) = 0;

  private:
    std::vector<std::string> arguments_;
};

class Drives;          // platform/drives.h
class ProgramStart;    // platform/program_start.h
class MemoryArena;     // platform/memory_arena.h
class ExpandedMemory;  // platform/expanded_memory.h

struct Services {
    Display& display;
    KeyInput& keys;
    Clock& clock;
    ExitChain& exit;
    CommandLine& command_line;
    DosFiles& files;
    Printer& printer;
    Drives& drives;
    ProgramStart& program_start;
    MemoryArena& arena;
    ExpandedMemory& expanded_memory;
};

}  // namespace tome::platform
