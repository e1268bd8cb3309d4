#include "platform/memory_arena.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/posix/mapped_file_guard.h"

namespace tome::platform {

namespace {

std::size_t PageSize() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t RoundUp(std::size_t n, std::size_t page) {
    return (n + page - 1) / page * page;
}

// The bits of a page's entry in /proc/self/pagemap.
constexpr std::uint64_t kPagePresent = 1ull << 63;
constexpr std::uint64_t kPageSwapped = 1ull << 62;
constexpr std::uint64_t kPageOfFile = 1ull << 61;
constexpr std::size_t kEntriesAtOnce = 4096;

// A page reads back the same after its release when it is the file's own
// page, unchanged, or when it was never brought in: the mapping then gives
// the file's bytes or zeros again. A changed page of a file is the
// program's own copy, no longer the file's.
bool PageChanged(std::uint64_t entry) {
    if (entry & kPagePresent) return !(entry & kPageOfFile);
    return (entry & kPageSwapped) != 0;
}

bool ReadEntries(int pagemap, std::uintptr_t first_page, std::uint64_t* entries, std::size_t n) {
    const std::size_t bytes = n * sizeof *entries;
    return pread(pagemap, entries, bytes, static_cast<off_t>(first_page * sizeof *entries)) ==
           static_cast<ssize_t>(bytes);
}

// Whether the map speaks for this process's addresses: a page written is
// there and not the file's, one never touched is not there. An emulator
// that runs the program at other addresses, or a system that hides the
// flags, fails this.
bool PageMapAnswers(int pagemap) {
    const std::size_t page = PageSize();
    void* probe =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED) return false;
    *static_cast<volatile std::uint8_t*>(probe) = 1;
    std::uint64_t entries[2] = {};
    const bool answers =
        ReadEntries(pagemap, reinterpret_cast<std::uintptr_t>(probe) / page, entries, 2) &&
        PageChanged(entries[0]) && !PageChanged(entries[1]);
    munmap(probe, 2 * page);
    return answers;
}

}  // namespace

MemoryArena::~MemoryArena() {
    Unmap();
}

void MemoryArena::Unmap() {
    if (!base_ || in_place_) return;
    UnguardMappedFile(base_);
    munmap(base_, size_);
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
    in_place_ = of_file_ = false;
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
    of_file_ = false;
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
    GuardMappedFile(mapped, RoundUp(size, PageSize()));
    base_ = static_cast<std::uint8_t*>(mapped);
    size_ = RoundUp(size, PageSize());
    used_ = size;
    in_place_ = false;
    of_file_ = true;
    return true;
}

void MemoryArena::LetGo(const std::uint8_t* data, std::size_t size) const {
    if (!of_file_ || shrunk_ || data < base_ || data >= base_ + size_) return;
    ForgetPages(data, std::min<std::size_t>(size, static_cast<std::size_t>(base_ + size_ - data)));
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

// The system's page map tells, for every page, whether it is the program's
// own copy; where it cannot be read or does not answer, everything is saved.
std::vector<ArenaPart> MemoryArena::ChangedParts(std::size_t top) const {
    top = std::min(top, size_);
    if (top == 0) return {};
    const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0) return {{0, top}};
    const std::size_t page = PageSize();
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(base_) / page;
    const std::size_t pages = RoundUp(top, page) / page;
    std::vector<std::uint64_t> entries(std::min(pages, kEntriesAtOnce));
    std::vector<ArenaPart> parts;
    bool answered = PageMapAnswers(pagemap);
    for (std::size_t k = 0; answered && k < pages; k += entries.size()) {
        const std::size_t n = std::min(entries.size(), pages - k);
        answered = ReadEntries(pagemap, first + k, entries.data(), n);
        for (std::size_t i = 0; answered && i < n; ++i) {
            if (!PageChanged(entries[i])) continue;
            const std::size_t at = (k + i) * page, size = std::min(page, top - at);
            if (!parts.empty() && parts.back().offset + parts.back().size == at)
                parts.back().size += size;
            else
                parts.push_back({at, size});
        }
    }
    close(pagemap);
    if (!answered) return {{0, top}};
    return parts;
}

void ForgetPages(const void* data, std::size_t size) {
    const std::size_t page = PageSize();
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = RoundUp(start, page);
    const std::uintptr_t last = (start + size) / page * page;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace tome::platform
