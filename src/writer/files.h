// Files as tome-bind reads and writes them: only regular files are read, and
// a file is replaced only by a complete new one, never half-written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tome::writer {

// Reads the regular file at `path` whole. Anything else (a directory, a
// device, a FIFO) and a file of more than `limit` bytes is refused with a
// message naming `path`.
bool ReadRegularFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                     std::string& error);
bool ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes,
                     std::string& error);

// Reads the regular file at `path` as ReadRegularFile does, a piece at a
// time: each piece goes to `take`, which returns false to read no further.
// `size`, if given, learns the file's size as it was opened, before the
// first piece.
bool ReadRegularFileInPieces(const std::string& path, std::size_t limit,
                             const std::function<bool(std::string_view)>& take, std::string& error,
                             std::size_t* size = nullptr);

// True when both names lead to one file (by device and inode, through
// symbolic links); false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// Writes `bytes` to a new file beside `path` (beside what it names, if it is
// a symbolic link), flushes it to the disk and renames it into place only
// once it is complete. Only a regular file or a missing name is replaced,
// keeping the old file's permission bits. On failure, and when the program
// is interrupted meanwhile, the new file is removed and `path` is left as it
// was. An executable gets the execute bits wherever it may be read.
bool WriteFileSafely(const std::string& path, const std::vector<std::uint8_t>& bytes,
                     bool executable, std::string& error);
// The same for a file made of `parts` one after the other.
bool WriteFileSafely(const std::string& path,
                     std::initializer_list<std::span<const std::uint8_t>> parts, bool executable,
                     std::string& error);

// Lets the system drop the cached pages of a written file's byte range. The
// pages that writing left behind come in blocks of up to 2 MB, which a
// program mapping the file takes whole on its first touch; read back one by
// one they come in as the reader needs them.
void ForgetCachedPages(const std::string& path, std::uint64_t offset, std::uint64_t size);

}  // namespace tome::writer
