// The launching services for tests: the host's own files in the working
// directory, with switches to inject faults, a program start that records
// what it was asked and runs nothing, and the arena and expanded memory with
// faults on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/expanded_memory.h"
#include "platform/memory_arena.h"
#include "platform/posix/drives.h"
#include "platform/program_start.h"

namespace tome::platform {

class HeadlessDrives : public PosixDrives {
  public:
    std::map<std::string, std::string> environment;
    std::string swap_directory = "./";
    std::int64_t free_space = 1 << 30;
    bool fail_create = false, fail_write = false, fail_read = false;

    std::vector<std::string> created, deleted;

    // The directory of the manual, searched first for a bare name.
    std::string manual_directory;

    std::string GetEnv(const std::string& name) override;
    std::string ManualDirectory() override { return manual_directory; }
    std::string SwapDirectory() override { return swap_directory; }
    std::int64_t FreeSpace(const std::string&) override { return free_space; }
    int CreateSwapFile(const std::string& path) override;
    std::size_t Write(int handle, const std::uint8_t* data, std::size_t size) override;
    std::size_t Read(int handle, std::uint8_t* data, std::size_t size) override;
    void Delete(const std::string& path) override;
};

class HeadlessProgramStart : public ProgramStart {
  public:
    struct Run {
        std::string path;
        std::vector<std::string> args;
    };
    // A path that names no file gives 2; otherwise `code`.
    int code = 0;
    // Called while the child "runs".
    std::function<void()> during_run;

    std::vector<Run> runs;
    int resumes = 0;

    int Start(const std::string& path, const std::string& tail) override;
    void ResumeScreen() override { ++resumes; }
};

class HeadlessArena : public MemoryArena {
  public:
    using MemoryArena::MemoryArena;
    bool fail_shrink = false, fail_regrow = false;

    bool Shrink(std::size_t keep) override;
    bool Regrow() override;
};

class HeadlessExpandedMemory : public EmulatedExpandedMemory {
  public:
    using EmulatedExpandedMemory::EmulatedExpandedMemory;
    using EmulatedExpandedMemory::SetKilobytes;
    bool refuse_allocate = false, no_page_frame = false;
    int maps_before_failure = -1;  // -1: mapping never fails
    int frees = 0;

    bool Allocate(int pages, int& handle) override;
    std::uint8_t* PageFrame() override;
    bool Map(int handle, int logical_page, int physical_page) override;
    void Free(int handle) override;
};

}  // namespace tome::platform
