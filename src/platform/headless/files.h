// Files and the printer in memory, for tests: what was written is kept by
// name and by print job, and switches make the devices fail.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/printer.h"

namespace tome::platform {

class HeadlessFiles : public DosFiles {
  public:
    bool Exists(std::string_view name) override;
    int Create(std::string_view name, int& handle) override;
    int Write(int handle, std::string_view bytes, std::size_t& written) override;
    void WaitToWrite(int handle, int milliseconds) override;
    int Close(int handle) override;
    int Discard(int handle, std::string_view name) override;

    // The files by name, and the names that are directories.
    std::map<std::string, std::string, std::less<>> contents;
    std::set<std::string, std::less<>> directories;
    // Names that exist but refuse to be created over (as a read-only file).
    std::set<std::string, std::less<>> read_only;

    // Fault switches: the disk holds only this many more bytes (a write
    // that does not fit stores what fits and fails); writes and the close
    // fail outright.
    std::size_t disk_free = static_cast<std::size_t>(-1);
    bool fail_writes = false;
    bool fail_close = false;
    // Called on every write.
    std::function<void()> on_write;
    // A pipe whose reader stopped: writes take nothing, without an error.
    bool stalled = false;
    // Called on every wait for the file to take more.
    std::function<void()> on_wait;
    int waits = 0;

    int open_files() const { return static_cast<int>(open_.size()); }

  private:
    std::map<int, std::string> open_;  // handle -> name
    int next_handle_ = 5;
};

class HeadlessPrinter : public Printer {
  public:
    bool PrinterReady() override;
    bool Write(std::string_view bytes) override;
    std::size_t Held() const override { return held_.size(); }
    void WaitForPrinter(int milliseconds) override;
    void CloseJob(bool cancel) override;
    PrintOutcome Outcome() override;
    void EndJob() override;

    // One entry per print, the bytes that reached the printer.
    std::vector<std::string> jobs;
    bool ready = true;
    // Writes from this byte count on fail (the bytes are lost).
    std::size_t fail_after = static_cast<std::size_t>(-1);
    int failed_writes = 0;
    // A printer that takes nothing: the bytes stay held back.
    bool stalled = false;
    // How the print's command ends, and for how many waits it still runs
    // after its input has ended.
    PrintOutcome command_outcome = PrintOutcome::kPrinted;
    int command_waits = 0;
    // Called on every wait for the printer.
    std::function<void()> on_wait;
    int waits = 0;
    bool in_job = false;
    bool cancelled = false;

  private:
    std::string held_;
    bool closed_ = false;
    bool failed_ = false;
};

}  // namespace tome::platform
