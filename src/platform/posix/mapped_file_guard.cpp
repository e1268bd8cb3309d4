/*
 * Turns a SIGBUS inside one guarded address range into a prebuilt message on standard error and
 * exit code 1. GuardMappedFile fills the shared global first, then installs the handler once;
 * UnguardMappedFile empties the range so faults pass on.
 */
#include "platform/posix/mapped_file_guard.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/posix/write_all.h"

namespace tome::platform {

namespace {

// The guard's state, read by the handler.
struct Guard {
    volatile std::uintptr_t first = 0, end = 0;
    char message[160] = {};
    std::size_t length = 0;
    struct sigaction previous = {};
    bool installed = false;
};
Guard guard;

void OnBusError(int sig, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    // A positive si_code means the kernel raised the fault, not kill or raise; an emptied range of
    // 0 to 0 matches nothing.
    if (info->si_code > 0 && at >= guard.first && at < guard.end) {
        WriteUpTo(STDERR_FILENO, guard.message, guard.length);
        _exit(1);
    }
    // Not ours: the disposition in front of the guard takes it, at once or
    // when the fault recurs.
    sigaction(sig, &guard.previous, nullptr);
    // A siginfo handler is called now; any other restored disposition acts when the faulting
    // access repeats, so only a sent signal is raised again.
    if (guard.previous.sa_flags & SA_SIGINFO && guard.previous.sa_sigaction)
        guard.previous.sa_sigaction(sig, info, context);
    else if (info->si_code <= 0)
        raise(sig);
}

void Install() {
    if (guard.installed) return;
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    guard.installed = sigaction(SIGBUS, &action, &guard.previous) == 0;
}

}  // namespace

void GuardMappedFile(const void* base, std::size_t size) {
    const char* name = program_invocation_short_name;
    const int n = std::snprintf(
        guard.message, sizeof guard.message,
        "%s: the manual's file was changed or cut short while it was read\n", name ? name : "tome");
    // snprintf reports the untruncated length, so a cut message is held to the bytes stored,
    // without its NUL.
    guard.length = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof guard.message - 1);
    guard.first = reinterpret_cast<std::uintptr_t>(base);
    guard.end = guard.first + size;
    Install();
}

void UnguardMappedFile(const void* base) {
    if (reinterpret_cast<std::uintptr_t>(base) != guard.first) return;
    guard.first = 0;
    guard.end = 0;
}

}  // namespace tome::platform
