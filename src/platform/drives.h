// Drives, directories and the swap file, as the launcher sees them.
//
// On the host the current drive is a fixed disk whose current directory is
// the process's working directory. Names resolve case-insensitively where the
// exact name is missing, and "\" and "/" both separate. The swap file goes to
// a private directory the user can write: TOME_SWAP_DIR, else
// XDG_RUNTIME_DIR, else TMPDIR, else /tmp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tome::platform {

constexpr std::uint8_t kMediaFixedDisk = 0xF8;

class Drives {
  public:
    virtual ~Drives() = default;

    // A directory entry of any kind (file or directory) exists by this name.
    virtual bool EntryExists(const std::string& name) = 0;
    // The name in each directory of `dirs` (":"-separated, as the host reads
    // PATH) that is absolute: an empty, "." or other relative entry would
    // search the current directory, and is skipped. Only a plain file
    // counts. The path found, or empty.
    virtual std::string SearchFile(const std::string& name, const std::string& dirs) = 0;
    // The directory that holds the running reader, and so its manual.
    virtual std::string ManualDirectory() = 0;
    virtual std::string GetEnv(const std::string& name) = 0;
    virtual std::uint8_t MediaDescriptor() = 0;
    // The directory the swap file goes to, ending in a separator.
    virtual std::string SwapDirectory() = 0;
    // Bytes free on the file system holding `path`; -1 when unknown.
    virtual std::int64_t FreeSpace(const std::string& path) = 0;

    // The swap file: created exclusively, never through a symlink, readable
    // by the owner only. Handles are >= 0; -1 is a failure.
    virtual int CreateSwapFile(const std::string& path) = 0;
    virtual bool SeekStart(int handle) = 0;
    virtual std::size_t Write(int handle, const std::uint8_t* data, std::size_t size) = 0;
    virtual std::size_t Read(int handle, std::uint8_t* data, std::size_t size) = 0;
    virtual void Close(int handle) = 0;
    virtual void Delete(const std::string& path) = 0;
};

}  // namespace tome::platform
