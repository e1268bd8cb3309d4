// The swap executor: moves the reader's arena out to expanded memory or a
// swap file while a child runs, releases the arena's pages to the system,
// and brings everything back afterwards. Only what the release would lose
// goes out: pages still as the manual's own file has them are dropped and
// mapped again from it.
//
// Nothing of the arena stays in place while the child runs: what the
// executor needs then (sizes, handles, the start request) lives outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launch/exec.h"
#include "platform/drives.h"
#include "platform/expanded_memory.h"
#include "platform/memory_arena.h"
#include "platform/program_start.h"
#include "platform/services.h"

namespace tome::launch {

// Exit codes when the reader cannot be restored after a child.
constexpr int kExitNoRegrow = 255;
constexpr int kExitSwapFileUnreadable = 254;
constexpr int kExitEmsUnmappable = 253;

class SwapExecutor {
  public:
    explicit SwapExecutor(platform::Services services)
        : exit_(services.exit),
          drives_(services.drives),
          ems_(services.expanded_memory),
          arena_(services.arena),
          start_(services.program_start) {}

    // Module start-up: puts the exit handler in front of the exit chain.
    void InstallExitHandler();
    // Fills the front end's hooks with the three operations.
    void FillHooks(SwapHooks& hooks);

    bool PrepareSwap(std::size_t heap_top, const std::string& swap_path);
    LaunchResult SwapAndRun(const std::string& program, const std::string& parameters);
    void ReleaseSwap();

    bool ems_allowed = true;
    std::int64_t swap_size = 0;  // the saved parts' bytes together
    bool ems_in_use = false;
    bool disk_in_use = false;
    int ems_handle = -1;
    std::uint8_t* page_frame = nullptr;
    int file_handle = -1;
    std::string swap_path;

  private:
    // A piece of a saved part: where it goes in the swap, and its bytes.
    using Piece = std::function<bool(std::size_t at, std::uint8_t* bytes, std::size_t size)>;
    // The saved parts in order, in pieces that never cross a multiple of
    // `chunk` in the swap; stops when `piece` returns false.
    bool ForEachPiece(std::size_t chunk, const Piece& piece);
    bool PrepareEms();
    bool SaveToEms();
    bool SaveToFile();
    void RestoreFromEms();
    void RestoreFromFile();

    platform::ExitChain& exit_;
    platform::Drives& drives_;
    platform::ExpandedMemory& ems_;
    platform::MemoryArena& arena_;
    platform::ProgramStart& start_;
    platform::ExitChain::Handler saved_exit_;
    std::vector<platform::ArenaPart> saved_parts_;
};

}  // namespace tome::launch
