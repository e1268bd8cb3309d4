#include "platform/posix/files.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <cwchar>

#include "text/cp437.h"
#include "text/utf8.h"

extern char** environ;

namespace tome::platform {

namespace {

constexpr std::size_t kPrinterBuffer = 4096;
// The print system's answer to the question for its default queue.
constexpr int kQueueQueryMs = 2000;

std::string Name(std::string_view name, bool utf8) {
    return HostFileName(name, nl_langinfo(CODESET), utf8);
}

// Writes what a printer or a pipe takes now, with SIGPIPE held back, so
// that a reader that has gone (a command that ended, a named pipe closed)
// gives a failed write instead of ending the program; the signal it raised
// is taken before it is let through. The count written, or -1 on a failure.
ssize_t WriteWhatIsTaken(int fd, std::string_view bytes) {
    sigset_t pipe_signal, old;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
    ssize_t n;
    do {
        n = write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) n = 0;
    if (n < 0 && errno == EPIPE) {
        const timespec now = {0, 0};
        sigtimedwait(&pipe_signal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return n;
}

// Runs argv and returns what it printed, or an empty text when it could not
// run or did not finish within the time given (it is then stopped).
std::string Output(const std::vector<std::string>& argv, int milliseconds) {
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
    bool finished = false;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long end = now.tv_sec * 1000LL + now.tv_nsec / 1000000 + milliseconds;
    while (started) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long left = end - (now.tv_sec * 1000LL + now.tv_nsec / 1000000);
        if (left <= 0) break;
        pollfd in = {out[0], POLLIN, 0};
        if (poll(&in, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
        if (in.revents == 0) continue;
        char buffer[512];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            finished = true;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    if (started) {
        if (!finished) kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    return finished ? text : std::string();
}

// The characters of a name as typed.
std::u32string TypedCharacters(std::string_view name, bool utf8) {
    if (utf8) return text::DecodeLeniently(name);
    std::u32string chars;
    for (const char c : name) {
        const auto code = static_cast<std::uint8_t>(c);
        chars += code < 0x80 ? char32_t{code} : text::Cp437ToUnicode(code);
    }
    return chars;
}

}  // namespace

// Plain ASCII (the C locale) takes UTF-8 too: names on today's hosts are
// UTF-8 unless the locale says otherwise. A character the host's set has no
// form for leaves the name empty, which no file service takes.
std::string HostFileName(std::string_view name, std::string_view codeset, bool typed_in_utf8) {
    const bool utf8 = codeset == "UTF-8" || codeset == "ANSI_X3.4-1968";
    std::string host;
    for (const char32_t ch : TypedCharacters(name, typed_in_utf8)) {
        if (ch < 0x80) {
            host += static_cast<char>(ch);
            continue;
        }
        if (utf8) {
            text::AppendUtf8(host, ch);
            continue;
        }
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state);
        if (n == static_cast<std::size_t>(-1)) return {};
        host.append(bytes, n);
    }
    return host;
}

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
    const std::string path = Name(name, namesInUtf8);
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

// A named pipe with no reader cannot be created, rather than a wait in
// open() that nothing ends; the file stays without waits after, so that
// a pipe whose reader stops leaves the writer free to read Esc. Whatever
// name reaches the reader's own terminal (/dev/tty, /dev/stdout,
// /proc/self/fd/1: the terminal of its session) is refused before anything
// is written over the screen.
int PosixFiles::Create(std::string_view name, int& handle) {
    const std::string path = Name(name, namesInUtf8);
    if (path.empty()) return kDosFileNotFound;
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return DosError(errno);
    if (isatty(fd) && tcgetsid(fd) == getsid(0)) {
        close(fd);
        return kDosAccessDenied;
    }
    handle = fd;
    return 0;
}

int PosixFiles::Write(int handle, std::string_view bytes, std::size_t& written) {
    written = 0;
    while (written < bytes.size()) {
        const ssize_t n = WriteWhatIsTaken(handle, bytes.substr(written));
        if (n < 0) return DosError(errno);
        if (n == 0) {
            struct stat st;
            // A file on a disk that takes nothing is full; a pipe is slow.
            return fstat(handle, &st) == 0 && S_ISREG(st.st_mode) ? kDosDiskFull : 0;
        }
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

void PosixFiles::WaitToWrite(int handle, int milliseconds) {
    pollfd out = {handle, POLLOUT, 0};
    poll(&out, 1, milliseconds);
}

int PosixFiles::Close(int handle) {
    return close(handle) == 0 ? 0 : DosError(errno);
}

// Judged on the open descriptor: the name itself (not a link) must be the
// regular file written to.
int PosixFiles::Discard(int handle, std::string_view name) {
    struct stat written, named;
    const std::string path = Name(name, namesInUtf8);
    const bool same = fstat(handle, &written) == 0 && S_ISREG(written.st_mode) &&
                      lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
                      named.st_dev == written.st_dev && named.st_ino == written.st_ino;
    const int removed = !same ? kDosAccessDenied : unlink(path.c_str()) == 0 ? 0 : DosError(errno);
    close(handle);
    return removed;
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
    CloseJob(true);
    EndJob();
    if (fd_ >= 0) close(fd_);
}

bool PosixPrinter::PrinterReady() {
    ReapFinished();
    if (!device_.empty()) {
        if (fd_ < 0) OpenDevice();
        return fd_ >= 0;
    }
    if (child_ >= 0) return true;
    if (!command_.empty()) return StartCommand({"/bin/sh", "-c", command_});
    // The system's default queue, when the print system names one in time.
    if (use_default_queue_ &&
        Output({"lpstat", "-d"}, kQueueQueryMs).find("destination: ") != std::string::npos)
        return StartCommand({"lp", "-o", "raw"});
    return false;
}

// Never waits: a named pipe without a reader is not ready, and writes to a
// printer that takes nothing are held back.
void PosixPrinter::OpenDevice() {
    fd_ = open(device_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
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
    fcntl(pair[1], F_SETFL, fcntl(pair[1], F_GETFL) | O_NONBLOCK);
    fd_ = pair[1];
    child_status_ = -1;
    return true;
}

// Bytes go out a buffer at a time; the rest waits for the next write, a
// wait for the printer or the end of the print.
bool PosixPrinter::Write(std::string_view bytes) {
    if (failed_) return false;
    held_.append(bytes);
    if (held_.size() >= kPrinterBuffer) SendHeld();
    return !failed_;
}

void PosixPrinter::SendHeld() {
    if (held_.empty() || failed_) return;
    const ssize_t n = fd_ >= 0 ? WriteWhatIsTaken(fd_, held_) : -1;
    if (n < 0) {
        failed_ = true;
        held_.clear();
        return;
    }
    held_.erase(0, static_cast<std::size_t>(n));
}

void PosixPrinter::WaitForPrinter(int milliseconds) {
    if (!held_.empty() && fd_ >= 0) {
        pollfd out = {fd_, POLLOUT, 0};
        poll(&out, 1, milliseconds);
        SendHeld();
        return;
    }
    if (child_ < 0 || child_status_ >= 0) return;
    // Waiting for the command to end: looked at in short steps.
    const int step = 10;
    for (int waited = 0; waited < milliseconds; waited += step) {
        if (Outcome() != PrintOutcome::kRunning) return;
        poll(nullptr, 0, step);
    }
}

void PosixPrinter::CloseJob(bool cancel) {
    if (cancel)
        held_.clear();
    else
        SendHeld();
    if (child_ < 0 || fd_ < 0) return;
    close(fd_);
    fd_ = -1;
}

PrintOutcome PosixPrinter::Outcome() {
    if (child_ >= 0 && child_status_ < 0) {
        int status = 0;
        pid_t done;
        while ((done = waitpid(child_, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (done == 0) return PrintOutcome::kRunning;
        child_status_ = done == child_ ? status : 0;
    }
    if (child_ >= 0 && WIFEXITED(child_status_)) {
        if (WEXITSTATUS(child_status_) == 127) return PrintOutcome::kCommandNotFound;
        if (WEXITSTATUS(child_status_) == 126) return PrintOutcome::kCommandCannotRun;
    }
    return failed_ ? PrintOutcome::kWriteFailed : PrintOutcome::kPrinted;
}

void PosixPrinter::EndJob() {
    failed_ = false;
    held_.clear();
    if (child_ < 0) return;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (Outcome() == PrintOutcome::kRunning) finishing_.push_back(child_);
    child_ = -1;
}

// Commands of earlier prints that have ended since are waited for.
void PosixPrinter::ReapFinished() {
    std::erase_if(finishing_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace tome::platform
