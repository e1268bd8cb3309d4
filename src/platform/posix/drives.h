// The drives on a POSIX host: the working directory as the current drive's,
// names found case-insensitively, and the swap file kept private.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/drives.h"

namespace tome::platform {

// The host's own drives.
class PosixDrives : public Drives {
  public:
    bool EntryExists(const std::string& name) override;
    std::string SearchFile(const std::string& name, const std::string& dirs) override;
    std::string ManualDirectory() override;
    std::string GetEnv(const std::string& name) override;
    std::uint8_t MediaDescriptor() override { return kMediaFixedDisk; }
    std::string SwapDirectory() override;
    std::int64_t FreeSpace(const std::string& path) override;
    int CreateSwapFile(const std::string& path) override;
    bool SeekStart(int handle) override;
    std::size_t Write(int handle, const std::uint8_t* data, std::size_t size) override;
    std::size_t Read(int handle, std::uint8_t* data, std::size_t size) override;
    void Close(int handle) override;
    void Delete(const std::string& path) override;
};

// The name as the host finds it: "\" turned into "/", and each part that is
// missing as written replaced by the one entry of its directory that matches
// it in any case. Unchanged where nothing matches.
std::string ResolveHostName(const std::string& name);

// Removes the swap file whose name was armed, from inside a signal handler
// too; a no-op when none is armed. The path is armed by CreateSwapFile and
// disarmed by Delete.
void RemoveArmedSwapFile();

}  // namespace tome::platform
