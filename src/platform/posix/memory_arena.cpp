#include "platform/memory_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace tome::platform {

namespace {

std::size_t PageSize() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t RoundUp(std::size_t n, std::size_t page) {
    return (n + page - 1) / page * page;
}

}  // namespace

MemoryArena::~MemoryArena() {
    if (base_) munmap(base_, size_);
}

// The pages come in at once: the arena is filled right after, and one call
// costs less than a page fault for each page.
void MemoryArena::Map(std::size_t size) {
    const std::size_t rounded = RoundUp(size, PageSize());
    void* mapped = mmap(nullptr, rounded, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    if (base_) munmap(base_, size_);
    base_ = static_cast<std::uint8_t*>(mapped);
    size_ = rounded;
}

bool MemoryArena::Shrink(std::size_t keep) {
    const std::size_t kept = RoundUp(keep, PageSize());
    if (kept >= size_) return true;
    // Made inaccessible first: if the release is refused, the pages are
    // opened again with their content intact.
    if (mprotect(base_ + kept, size_ - kept, PROT_NONE) != 0) return false;
    if (madvise(base_ + kept, size_ - kept, MADV_DONTNEED) != 0) {
        mprotect(base_ + kept, size_ - kept, PROT_READ | PROT_WRITE);
        return false;
    }
    shrunk_ = true;
    return true;
}

bool MemoryArena::Regrow() {
    if (mprotect(base_, size_, PROT_READ | PROT_WRITE) != 0) return false;
    shrunk_ = false;
    return true;
}

void ForgetPages(const void* data, std::size_t size) {
    const std::size_t page = PageSize();
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = RoundUp(start, page);
    const std::uintptr_t last = (start + size) / page * page;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace tome::platform
