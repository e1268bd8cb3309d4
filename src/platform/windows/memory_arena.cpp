#include "platform/memory_arena.h"

#include <windows.h>

#include <new>

namespace tome::platform {

namespace {

std::size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

std::size_t RoundUp(std::size_t n, std::size_t page) {
    return (n + page - 1) / page * page;
}

}  // namespace

MemoryArena::~MemoryArena() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
}

void MemoryArena::Map(std::size_t size) {
    const std::size_t rounded = RoundUp(size, PageSize());
    void* mapped = VirtualAlloc(nullptr, rounded, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!mapped) throw std::bad_alloc();
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
    base_ = static_cast<std::uint8_t*>(mapped);
    size_ = rounded;
}

// Decommitted pages stay reserved, so the regrow finds the same addresses,
// and any access to them meanwhile faults.
bool MemoryArena::Shrink(std::size_t keep) {
    const std::size_t kept = RoundUp(keep, PageSize());
    if (kept >= size_) return true;
    if (!VirtualFree(base_ + kept, size_ - kept, MEM_DECOMMIT)) return false;
    shrunk_ = true;
    return true;
}

bool MemoryArena::Regrow() {
    if (!VirtualAlloc(base_, size_, MEM_COMMIT, PAGE_READWRITE)) return false;
    shrunk_ = false;
    return true;
}

// The block's pages belong to the executable's image and were only read:
// the system drops them as it needs memory, with nothing to write back.
void ForgetPages(const void* data, std::size_t size) {
    (void)data;
    (void)size;
}

}  // namespace tome::platform
