// Text files as DOS offers them to the commands that write them: create or
// truncate, write, close, delete, and whether a name is taken. Every
// operation gives a DOS error number, 0 on success.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tome::platform {

// DOS error numbers the hosts report.
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosTooManyOpenFiles = 4;
constexpr int kDosAccessDenied = 5;
constexpr int kDosInvalidHandle = 6;
constexpr int kDosNotEnoughMemory = 8;
constexpr int kDosBadFormat = 11;
constexpr int kDosWriteFault = 29;
constexpr int kDosGeneralFailure = 31;
constexpr int kDosDiskFull = 39;

// The line end of the host's own text files.
#ifdef _WIN32
inline constexpr std::string_view kHostLineEnd = "\r\n";
#else
inline constexpr std::string_view kHostLineEnd = "\n";
#endif

class DosFiles {
  public:
    virtual ~DosFiles() = default;

    // The names come in UTF-8, as a Unicode manual's prompt gives them,
    // rather than in code page 437.
    bool namesInUtf8 = false;

    // Whether anything of that name exists, readable or not.
    virtual bool Exists(std::string_view name) = 0;
    // Creates the file, or truncates it when it exists; handle is set on
    // success. A terminal is no file: the text would land on a screen.
    virtual int Create(std::string_view name, int& handle) = 0;
    // Writes what the file takes now, never waiting: all of bytes for a
    // file on a disk; a pipe or a device whose reader is slow may take part
    // or none, and `written` says how much. Anything less on a disk is a
    // failure.
    virtual int Write(int handle, std::string_view bytes, std::size_t& written) = 0;
    // Waits at most `milliseconds` for the file to take more.
    virtual void WaitToWrite(int handle, int milliseconds) = 0;
    // A failure here may be the first sign of a full disk.
    virtual int Close(int handle) = 0;
    // Closes the handle and takes away what a stopped send made: the file is
    // removed only when the name stands for the very regular file the handle
    // writes to, not for a device, a pipe or a link to one of them.
    virtual int Discard(int handle, std::string_view name) = 0;
};

}  // namespace tome::platform
