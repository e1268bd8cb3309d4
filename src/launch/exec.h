// The exec front end: finds the program a link names and runs it, swapped
// out through the three swap hooks or directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/drives.h"
#include "platform/memory_arena.h"
#include "platform/program_start.h"
#include "platform/services.h"

namespace tome::launch {

// 0 the program ran; 1 swapping out failed; 2 not found; 8 not enough
// memory; any other value the DOS error code of the failed start.
using LaunchResult = std::uint16_t;
constexpr LaunchResult kLaunchRan = 0;
constexpr LaunchResult kLaunchSwapFailed = 1;
constexpr LaunchResult kLaunchNotFound = 2;
constexpr LaunchResult kLaunchNoMemory = 8;

// Filled once at start-up with the swap executor's operations.
struct SwapHooks {
    // The heap top (bytes of the arena in use) and the swap file's path.
    std::function<bool(std::size_t, const std::string&)> PrepareSwap;
    std::function<LaunchResult(const std::string&, const std::string&)> SwapAndRun;
    std::function<void()> ReleaseSwap;
};

class ExecFrontEnd {
  public:
    explicit ExecFrontEnd(platform::Services services)
        : drives_(services.drives), start_(services.program_start), arena_(services.arena) {}

    LaunchResult RunProgram(const std::string& program, const std::string& parameters,
                            bool no_swap);

    SwapHooks hooks;
    LaunchResult launchResult = kLaunchRan;
    // The digit of "btswap1.$$$", kept between launches.
    char swapDigit = '1';

  private:
    std::string Locate(const std::string& program);
    std::string ChooseSwapPath();

    platform::Drives& drives_;
    platform::ProgramStart& start_;
    const platform::MemoryArena& arena_;
};

}  // namespace tome::launch
