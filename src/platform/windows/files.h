// Files, drives, the swap file and the printer channel through Win32.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"
#include "platform/drives.h"
#include "platform/printer.h"
#include "platform/windows/names.h"

namespace tome::platform {

// The DOS error number for a Win32 error code. The first Win32 codes are
// DOS's own and pass unchanged.
int DosErrorForWin32(unsigned long error);

// Writes all of bytes to a file handle; false when a write fails or takes
// nothing.
bool WriteAllTo(void* handle, std::string_view bytes);

class WindowsFiles : public DosFiles {
  public:
    ~WindowsFiles() override;
    bool Exists(std::string_view name) override;
    int Create(std::string_view name, int& handle) override;
    int Write(int handle, std::string_view bytes, std::size_t& written) override;
    void WaitToWrite(int handle, int milliseconds) override;
    int Close(int handle) override;
    int Discard(int handle, std::string_view name) override;

  private:
    std::vector<void*> handles_;  // by DOS handle; null when closed
};

class WindowsDrives : public Drives {
  public:
    ~WindowsDrives() override;
    bool EntryExists(const std::string& name) override;
    // `dirs` as SplitDirectoryList reads it.
    std::string SearchFile(const std::string& name, const std::string& dirs) override;
    std::string ManualDirectory() override;
    std::string GetEnv(const std::string& name) override;
    std::uint8_t MediaDescriptor() override { return kMediaFixedDisk; }
    // TOME_SWAP_DIR, else the user's temporary directory (%TEMP%).
    std::string SwapDirectory() override;
    std::int64_t FreeSpace(const std::string& path) override;
    // Created new, readable by its owner only and deleted when closed, so
    // that it goes on every way out, a crash included.
    int CreateSwapFile(const std::string& path) override;
    bool SeekStart(int handle) override;
    std::size_t Write(int handle, const std::uint8_t* data, std::size_t size) override;
    std::size_t Read(int handle, std::uint8_t* data, std::size_t size) override;
    void Close(int handle) override;
    void Delete(const std::string& path) override;

  private:
    bool Valid(int handle) const;

    std::vector<void*> handles_;
};

// TOME_LPT1: a file or device (such as LPT1), kept open for the run, or
// "|command", started through the command interpreter for each print with
// the print on its standard input. Unset: the default printer through the
// spooler, as raw data; not ready when there is none. Writes go through as
// they come, so nothing is held back between them.
class WindowsPrinter : public Printer {
  public:
    explicit WindowsPrinter(const wchar_t* setting);
    ~WindowsPrinter() override;
    WindowsPrinter(const WindowsPrinter&) = delete;
    WindowsPrinter& operator=(const WindowsPrinter&) = delete;

    bool PrinterReady() override;
    bool Write(std::string_view bytes) override;
    std::size_t Held() const override { return 0; }
    void WaitForPrinter(int milliseconds) override;
    void CloseJob(bool cancel) override;
    PrintOutcome Outcome() override;
    void EndJob() override;

  private:
    bool StartCommand();
    bool StartSpoolerJob();

    std::wstring device_;
    std::wstring command_;
    void* file_ = nullptr;     // the device, or the command's input
    void* child_ = nullptr;    // the command's process
    void* spooler_ = nullptr;  // the default printer, while a job is open
    bool failed_ = false;      // a write of this print failed
};

}  // namespace tome::platform
