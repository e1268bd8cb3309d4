// Files and the printer channel on the host: POSIX files with DOS error
// numbers, and the printer that TOME_LPT1 names (a file or device, or a
// command after "|"), else the system's default print queue.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/printer.h"

namespace tome::platform {

// The DOS error number for an errno value.
int DosError(int error);

// A name as typed (code page 437, or UTF-8 where `utf8`) in the host's
// character set `codeset` (as nl_langinfo gives it); empty when the set has
// no form for one of its characters.
std::string HostFileName(std::string_view name, std::string_view codeset, bool utf8 = false);

class PosixFiles : public DosFiles {
  public:
    bool Exists(std::string_view name) override;
    int Create(std::string_view name, int& handle) override;
    int Write(int handle, std::string_view bytes, std::size_t& written) override;
    void WaitToWrite(int handle, int milliseconds) override;
    int Close(int handle) override;
    int Discard(int handle, std::string_view name) override;
};

class PosixPrinter : public Printer {
  public:
    // setting: the value of TOME_LPT1, or null when it is not set.
    explicit PosixPrinter(const char* setting);
    ~PosixPrinter() override;
    PosixPrinter(const PosixPrinter&) = delete;
    PosixPrinter& operator=(const PosixPrinter&) = delete;

    bool PrinterReady() override;
    bool Write(std::string_view bytes) override;
    std::size_t Held() const override { return held_.size(); }
    void WaitForPrinter(int milliseconds) override;
    void CloseJob(bool cancel) override;
    PrintOutcome Outcome() override;
    void EndJob() override;

  private:
    void OpenDevice();
    bool StartCommand(const std::vector<std::string>& argv);
    void SendHeld();
    void ReapFinished();

    std::string device_;   // a file or device, kept open for the run
    std::string command_;  // a command line, started for each print
    bool use_default_queue_ = false;
    int fd_ = -1;
    pid_t child_ = -1;
    int child_status_ = -1;         // its wait status once it has ended
    std::vector<pid_t> finishing_;  // commands of earlier prints still running
    std::string held_;
    bool failed_ = false;
};

}  // namespace tome::platform
