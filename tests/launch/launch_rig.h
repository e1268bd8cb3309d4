// The launching subsystem wired as the program entry wires it, on headless
// services, in a fresh temporary working directory that goes with the rig.
#pragma once

#include <string>
#include <vector>

#include "launch/exec.h"
#include "launch/swap.h"
#include "platform/headless/platform.h"
#include "support/temp_dir.h"
#include "viewer/viewer_rig.h"

namespace tome::testing {

// The swap executor and the exec front end on the headless platform, as the
// reader's assembly wires them, with an arena of 100000 bytes, 5000 in use.
struct SwapParts {
    explicit SwapParts(std::size_t ems_kb = 0) {
        host.expanded_memory.SetKilobytes(ems_kb);
        const std::vector<std::uint8_t> zeros(100000);
        arena.Hold(zeros.data(), zeros.size());
        arena.SetUsed(5000);
        swap.InstallExitHandler();
        swap.FillHooks(exec.hooks);
    }
    platform::HeadlessPlatform host;
    platform::HeadlessDrives& drives = host.drives;
    platform::HeadlessExpandedMemory& ems = host.expanded_memory;
    platform::HeadlessArena& arena = host.arena;
    platform::HeadlessProgramStart& start = host.program_start;
    launch::SwapExecutor swap{host.services()};
    launch::ExecFrontEnd exec{host.services()};
};

// The reader with its launcher, in a fresh working directory that is also
// the manual's.
struct LaunchRig : ViewerRig {
    explicit LaunchRig(const ImageBuilder& builder) : ViewerRig(builder) {
        host.drives.manual_directory = work.path().string();
    }
    TempWorkDir work;
    platform::HeadlessProgramStart& start = host.program_start;
};

}  // namespace tome::testing
