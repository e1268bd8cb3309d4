#include "launch/exec.h"

namespace tome::launch {

namespace {

constexpr std::string_view kSwapNameHead = "btswap", kSwapNameTail = ".$$$";

bool HasDirectoryPart(const std::string& program) {
    return program.find_first_of("/\\") != std::string::npos;
}

}  // namespace

// A name with a directory part is taken as written, when an entry of that
// name exists. A bare name is looked for beside the manual, then along PATH,
// as written and then with .com and .exe: never in the current directory,
// where a program planted in a downloads folder would run in place of the
// one the manual means (unless it is the manual's own directory). The path
// found, or empty.
std::string ExecFrontEnd::Locate(const std::string& program) {
    if (HasDirectoryPart(program)) return drives_.EntryExists(program) ? program : std::string();
    const std::string dirs = drives_.ManualDirectory() + ":" + drives_.GetEnv("PATH");
    std::string found = drives_.SearchFile(program, dirs);
    if (found.empty() && program.find('.') == std::string::npos) {
        found = drives_.SearchFile(program + ".com", dirs);
        if (found.empty()) found = drives_.SearchFile(program + ".exe", dirs);
    }
    return found;
}

// A name left by an interrupted run is skipped without being looked at
// again, since the digit is kept; the name with 9 is taken unseen.
std::string ExecFrontEnd::ChooseSwapPath() {
    const std::string dir = drives_.SwapDirectory();
    auto name = [&] {
        return dir + std::string(kSwapNameHead) + swapDigit + std::string(kSwapNameTail);
    };
    while (swapDigit < '9' && drives_.EntryExists(name())) ++swapDigit;
    return name();
}

LaunchResult ExecFrontEnd::RunProgram(const std::string& program, const std::string& parameters,
                                      bool no_swap) {
    std::string path = Locate(program);
    if (path.empty()) {
        launchResult = kLaunchNotFound;
        // A bare name found nowhere is not started: as written, the host
        // would take it from the current directory.
        if (!HasDirectoryPart(program)) return launchResult;
        path = program;
    }
    const std::string swap_path = ChooseSwapPath();

    if (!no_swap && hooks.PrepareSwap && hooks.PrepareSwap(arena_.Used(), swap_path)) {
        launchResult = hooks.SwapAndRun(path, parameters);
        hooks.ReleaseSwap();
    } else {
        launchResult = static_cast<LaunchResult>(start_.Start(path, parameters));
    }
    return launchResult;
}

}  // namespace tome::launch
