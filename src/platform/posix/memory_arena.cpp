#include "platform/memory_arena.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
    Unmap();
}

void MemoryArena::Unmap() {
    if (base_ && !in_place_) munmap(base_, size_);
}

// The pages come in at once: the arena is filled right after, and one call
// costs less than a page fault for each page.
void MemoryArena::Map(std::size_t size) {
    const std::size_t rounded = RoundUp(size, PageSize());
    void* mapped = mmap(nullptr, rounded, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    Unmap();
    base_ = static_cast<std::uint8_t*>(mapped);
    size_ = rounded;
    in_place_ = false;
}

// The image the program was loaded from stays where it is: no copy, and no
// fresh pages to fill before the first screen.
bool MemoryArena::HoldInPlace(std::uint8_t* data, std::size_t size, std::size_t room) {
    const std::size_t page = PageSize();
    if (size == 0 || reinterpret_cast<std::uintptr_t>(data) % page != 0 ||
        RoundUp(size, page) > room)
        return false;
    Unmap();
    base_ = data;
    size_ = RoundUp(size, page);
    used_ = size;
    in_place_ = true;
    return true;
}

bool MemoryArena::HoldProgramPart(std::uint64_t offset, std::size_t size, std::string& error) {
    const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("the program's own file cannot be opened: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    void* mapped = MAP_FAILED;
    if (fstat(fd, &st) != 0) {
        error = std::string("the program's own file cannot be read: ") + std::strerror(errno);
    } else if (size == 0 || offset % PageSize() != 0 ||
               offset > static_cast<std::uint64_t>(st.st_size) ||
               size > static_cast<std::uint64_t>(st.st_size) - offset) {
        error = "the program's file is " + std::to_string(st.st_size) +
                " bytes, too short for the manuscript's " + std::to_string(size) +
                " bytes at offset " + std::to_string(offset);
    } else {
        mapped = mmap(nullptr, RoundUp(size, PageSize()), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd,
                      static_cast<off_t>(offset));
        if (mapped == MAP_FAILED)
            error = std::string("the manuscript cannot be mapped: ") + std::strerror(errno);
    }
    close(fd);
    if (mapped == MAP_FAILED) return false;
    // The reader jumps about the text: only the pages it reads come in, not a
    // huge page or a read-ahead around them.
    madvise(mapped, RoundUp(size, PageSize()), MADV_NOHUGEPAGE);
    madvise(mapped, RoundUp(size, PageSize()), MADV_RANDOM);
    Unmap();
    base_ = static_cast<std::uint8_t*>(mapped);
    size_ = RoundUp(size, PageSize());
    used_ = size;
    in_place_ = false;
    return true;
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
