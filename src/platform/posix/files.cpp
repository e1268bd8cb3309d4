#include "platform/posix/files.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix/write_all.h"

extern char** environ;

namespace tome::platform {

namespace {

constexpr std::size_t kPrinterBuffer = 4096;

std::string Name(std::string_view name) {
    return std::string(name);
}

// Writes with SIGPIPE held back, so that a reader that has gone (a command
// that ended, a named pipe closed) gives a failed write instead of ending
// the program; the signal it raised is taken before it is let through.
bool WriteToPrinter(int fd, std::string_view bytes) {
    sigset_t pipe_signal, old;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
    const bool written = WriteAll(fd, bytes);
    if (!written && errno == EPIPE) {
        const timespec now = {0, 0};
        sigtimedwait(&pipe_signal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return written;
}

// Runs argv with its output discarded and returns what it printed, or an
// empty text when it could not run.
std::string Output(const std::vector<std::string>& argv) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    const bool started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while (started && ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    if (started) waitpid(pid, nullptr, 0);
    return text;
}

}  // namespace

int DosError(int error) {
    switch (error) {
        case 0:
            return 0;
        case ENOENT:
            return kDosFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return kDosPathNotFound;
        case EMFILE:
        case ENFILE:
            return kDosTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
            return kDosAccessDenied;
        case EBADF:
            return kDosInvalidHandle;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kDosDiskFull;
        case EIO:
            return kDosWriteFault;
        default:
            return kDosGeneralFailure;
    }
}

bool PosixFiles::Exists(std::string_view name) {
    struct stat st;
    return !name.empty() && lstat(Name(name).c_str(), &st) == 0;
}

int PosixFiles::Create(std::string_view name, int& handle) {
    if (name.empty()) return kDosFileNotFound;
    const int fd = open(Name(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return DosError(errno);
    handle = fd;
    return 0;
}

int PosixFiles::Write(int handle, std::string_view bytes) {
    return WriteAll(handle, bytes) ? 0 : DosError(errno == 0 ? ENOSPC : errno);
}

int PosixFiles::Close(int handle) {
    return close(handle) == 0 ? 0 : DosError(errno);
}

int PosixFiles::Delete(std::string_view name) {
    return unlink(Name(name).c_str()) == 0 ? 0 : DosError(errno);
}

PosixPrinter::PosixPrinter(const char* setting) {
    if (setting == nullptr || *setting == '\0')
        use_default_queue_ = true;
    else if (setting[0] == '|')
        command_ = setting + 1;
    else
        device_ = setting;
}

PosixPrinter::~PosixPrinter() {
    EndJob();
    if (fd_ >= 0) close(fd_);
}

bool PosixPrinter::PrinterReady() {
    if (!device_.empty()) {
        if (fd_ < 0) OpenDevice();
        return fd_ >= 0;
    }
    if (child_ >= 0) return true;
    if (!command_.empty()) return StartCommand({"/bin/sh", "-c", command_});
    // The system's default queue, when the print system names one.
    if (use_default_queue_ && Output({"lpstat", "-d"}).find("destination: ") != std::string::npos)
        return StartCommand({"lp", "-o", "raw"});
    return false;
}

// A named pipe without a reader is not ready, rather than a wait in open().
void PosixPrinter::OpenDevice() {
    fd_ = open(device_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

// The command reads the print on its standard input; what it prints goes
// nowhere, the screen is ours.
bool PosixPrinter::StartCommand(const std::vector<std::string>& argv) {
    int pair[2];
    if (pipe2(pair, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const bool started = posix_spawnp(&child_, args[0], &actions, &attr, args.data(), environ) == 0;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(pair[0]);
    if (!started) {
        close(pair[1]);
        child_ = -1;
        return false;
    }
    fd_ = pair[1];
    return true;
}

bool PosixPrinter::Write(std::string_view bytes) {
    held_.append(bytes);
    return held_.size() < kPrinterBuffer || FlushHeld();
}

void PosixPrinter::Flush() {
    FlushHeld();
}

bool PosixPrinter::FlushHeld() {
    const bool written = fd_ >= 0 && WriteToPrinter(fd_, held_);
    held_.clear();
    return written;
}

void PosixPrinter::EndJob() {
    FlushHeld();
    if (child_ < 0) return;
    close(fd_);
    fd_ = -1;
    while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
}

}  // namespace tome::platform
