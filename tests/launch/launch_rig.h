// The launching subsystem wired as the program entry wires it, on headless
// services, in a fresh temporary working directory that goes with the rig.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "launch/exec.h"
#include "launch/launcher.h"
#include "launch/swap.h"
#include "platform/headless_launch.h"
#include "viewer/viewer_rig.h"

namespace tome::testing {

// A fresh directory made the working directory for the object's life.
class TempWorkDir {
  public:
    TempWorkDir() : old_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tome-launch-XXXXXX");
        dir_ = mkdtemp(pattern.data());
        std::filesystem::current_path(dir_);
    }
    ~TempWorkDir() {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    const std::filesystem::path& path() const { return dir_; }

    // A file (or with a trailing "/", a directory) below the work directory.
    void Make(const std::string& name) const {
        const std::filesystem::path p = dir_ / name;
        if (name.back() == '/') {
            std::filesystem::create_directories(p);
            return;
        }
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }

  private:
    std::filesystem::path old_, dir_;
};

struct SwapParts {
    explicit SwapParts(platform::Host& host, std::size_t ems_kb = 0)
        : ems(ems_kb), swap(host, drives, ems, arena, start) {
        arena.SetUsed(5000);
        swap.InstallExitHandler();
        swap.FillHooks(exec.hooks);
    }
    platform::HeadlessDrives drives;
    platform::HeadlessExpandedMemory ems;
    platform::HeadlessArena arena{100000};
    platform::HeadlessProgramStart start;
    launch::SwapExecutor swap;
    launch::ExecFrontEnd exec{drives, start, arena};
};

struct LaunchRig : ViewerRig {
    explicit LaunchRig(const ImageBuilder& builder) : ViewerRig(builder), parts(host) {
        viewer.hooks.PickProgramLink = [this] { launcher.PickProgramLink(); };
    }
    TempWorkDir work;
    SwapParts parts;
    launch::Launcher launcher{viewer, parts.exec, parts.start};
};

}  // namespace tome::testing
