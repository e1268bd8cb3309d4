/*
 * Wraps the posix drives, the arena and the emulated expanded memory so that each switch, checked
 * before the base call, makes an operation fail without reaching the base class. Created and
 * deleted paths, program runs and frees are recorded for tests to inspect.
 */
#include "platform/headless/launch.h"

namespace tome::platform {

std::string HeadlessDrives::GetEnv(const std::string& name) {
    const auto it = environment.find(name);
    // Only the map is read, never the process environment; an absent name gives an empty string.
    return it == environment.end() ? "" : it->second;
}

int HeadlessDrives::CreateSwapFile(const std::string& path) {
    if (fail_create) return -1;
    const int handle = PosixDrives::CreateSwapFile(path);
    // Only swap files that were actually created are recorded.
    if (handle >= 0) created.push_back(path);
    return handle;
}

std::size_t HeadlessDrives::Write(int handle, const std::uint8_t* data, std::size_t size) {
    return fail_write ? 0 : PosixDrives::Write(handle, data, size);
}

std::size_t HeadlessDrives::Read(int handle, std::uint8_t* data, std::size_t size) {
    return fail_read ? 0 : PosixDrives::Read(handle, data, size);
}

void HeadlessDrives::Delete(const std::string& path) {
    deleted.push_back(path);
    PosixDrives::Delete(path);
}

int HeadlessProgramStart::Start(const std::string& path, const std::string& tail) {
    // The run is recorded before the path is checked, so a missing program still appears in runs.
    runs.push_back({path, SplitCommandTail(tail)});
    // The check uses a fresh PosixDrives, so this class's fault switches do not affect it.
    PosixDrives drives;
    if (!drives.EntryExists(path)) return kDosFileNotFound;
    if (during_run) during_run();
    return code;
}

bool HeadlessArena::Shrink(std::size_t keep) {
    return !fail_shrink && MemoryArena::Shrink(keep);
}

bool HeadlessArena::Regrow() {
    return !fail_regrow && MemoryArena::Regrow();
}

bool HeadlessExpandedMemory::Allocate(int pages, int& handle) {
    return !refuse_allocate && EmulatedExpandedMemory::Allocate(pages, handle);
}

std::uint8_t* HeadlessExpandedMemory::PageFrame() {
    return no_page_frame ? nullptr : EmulatedExpandedMemory::PageFrame();
}

bool HeadlessExpandedMemory::Map(int handle, int logical_page, int physical_page) {
    // With a count of 2, two calls pass and the third fails. The count drops even when the base
    // mapping fails, and RestorePageMap's calls count as well.
    if (maps_before_failure == 0) return false;
    if (maps_before_failure > 0) --maps_before_failure;
    return EmulatedExpandedMemory::Map(handle, logical_page, physical_page);
}

void HeadlessExpandedMemory::Free(int handle) {
    // Every call counts, even one for an invalid handle.
    ++frees;
    EmulatedExpandedMemory::Free(handle);
}

}  // namespace tome::platform
