#include "platform/services.h"

#include <cstdlib>

namespace tome::platform {

void ExitChain::RunExitChain() {
    while (exit_proc_) {
        Handler handler = std::move(exit_proc_);
        exit_proc_ = nullptr;
        handler();
    }
}

void ExitChain::Halt(int exit_code) {
    RunExitChain();
    EndProcess(exit_code);
    std::abort();  // EndProcess never returns
}

}  // namespace tome::platform
