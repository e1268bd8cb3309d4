#include "platform/memory_arena.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <string>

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
    Unmap();
}

void MemoryArena::Unmap() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
}

void MemoryArena::Map(std::size_t size) {
    const std::size_t rounded = RoundUp(size, PageSize());
    void* mapped = VirtualAlloc(nullptr, rounded, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!mapped) throw std::bad_alloc();
    Unmap();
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

// The arena's pages are committed memory, which the shrink decommits; a view
// of the file could not be, so the part is read into them whole.
bool MemoryArena::HoldProgramPart(std::uint64_t offset, std::size_t size, std::string& error) {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) {
        error = "the program's own file cannot be found";
        return false;
    }
    path.resize(length);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "the program's own file cannot be opened";
        return false;
    }
    LARGE_INTEGER file_size{};
    bool ok = GetFileSizeEx(file, &file_size) != 0;
    const auto bytes = static_cast<std::uint64_t>(file_size.QuadPart);
    if (!ok || size == 0 || offset > bytes || size > bytes - offset) {
        error = "the program's file is " + std::to_string(bytes) +
                " bytes, too short for the manuscript's " + std::to_string(size) +
                " bytes at offset " + std::to_string(offset);
        ok = false;
    } else {
        Map(size);
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(offset);
        ok = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
        for (std::size_t done = 0; ok && done < size;) {
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
            DWORD got = 0;
            ok = ReadFile(file, base_ + done, want, &got, nullptr) != 0 && got > 0;
            done += got;
        }
        if (!ok) error = "the manuscript cannot be read from the program's file";
    }
    CloseHandle(file);
    if (ok) used_ = size;
    return ok;
}

// The arena is committed memory throughout, the program's part included:
// all of it is saved.
std::vector<ArenaPart> MemoryArena::ChangedParts(std::size_t top) const {
    top = std::min(top, size_);
    if (top == 0) return {};
    return {{0, top}};
}

// The executable's own pages cannot be decommitted, as the shrink does with
// the arena's: the bytes are copied instead.
bool MemoryArena::HoldInPlace(std::uint8_t* data, std::size_t size, std::size_t room) {
    (void)data;
    (void)size;
    (void)room;
    return false;
}

// The arena is committed memory, the program's part read into it: nothing
// would bring a page back as it was.
void MemoryArena::LetGo(const std::uint8_t* data, std::size_t size) const {
    (void)data;
    (void)size;
}

// The block's pages belong to the executable's image and were only read:
// the system drops them as it needs memory, with nothing to write back.
void ForgetPages(const void* data, std::size_t size) {
    (void)data;
    (void)size;
}

}  // namespace tome::platform
