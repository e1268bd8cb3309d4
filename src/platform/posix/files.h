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

class PosixFiles : public DosFiles {
  public:
    bool Exists(std::string_view name) override;
    int Create(std::string_view name, int& handle) override;
    int Write(int handle, std::string_view bytes) override;
    int Close(int handle) override;
    int Delete(std::string_view name) override;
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
    void Flush() override;
    void EndJob() override;

  private:
    void OpenDevice();
    bool StartCommand(const std::vector<std::string>& argv);
    bool FlushHeld();

    std::string device_;   // a file or device, kept open for the run
    std::string command_;  // a command line, started for each print
    bool use_default_queue_ = false;
    int fd_ = -1;
    pid_t child_ = -1;
    std::string held_;
};

}  // namespace tome::platform
