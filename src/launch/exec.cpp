#include "launch/exec.h"

namespace tome::launch {

namespace {

constexpr std::string_view kSwapNameHead = "btswap", kSwapNameTail = ".$$$";

}  // namespace

// The program as written when an entry of that name exists, else the full
// path of the file the search finds; empty when there is none.
std::string ExecFrontEnd::Locate(const std::string& program) {
    if (drives_.EntryExists(program)) return program;
    const std::string path = drives_.GetEnv("PATH");
    std::string found = drives_.SearchFile(program, path);
    if (found.empty() && program.find('.') == std::string::npos) {
        found = drives_.SearchFile(program + ".com", path);
        if (found.empty()) found = drives_.SearchFile(program + ".exe", path);
    }
    return found.empty() ? found : drives_.ExpandPath(found);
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
        path = program;
    }
    if (path.empty()) return launchResult;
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
