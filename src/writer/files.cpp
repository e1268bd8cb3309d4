/*
 * Reads regular files under a size limit and replaces a file by writing a complete temporary file
 * beside it, then renaming it over the old one. WriteFileSafely resolves the target through
 * symbolic links with ResolveTarget, creates the temporary with CreateTemporaryBeside, writes the
 * parts, sets the bits from ModeFor, syncs, and renames. A TemporaryGuard makes the program-ending
 * signals unlink the file named in the shared temporary_name first; that name is set and cleared
 * only while every signal is blocked. The reading functions all go through
 * ReadRegularFileInPieces, which checks the file's type and size before handing pieces to a
 * callback.
 */
#include "writer/files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/posix/write_all.h"

namespace tome::writer {

namespace {

// Each try draws a fresh random suffix; when every name already exists, the caller gets -1 with
// errno EEXIST from the last open.
constexpr int kTemporaryNameTries = 16;
// The signals whose default action ends the program and which the guard turns into removal of the
// temporary file first.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string NotRegular(const std::string& path, mode_t mode) {
    const std::string kind = KindOf(mode);
    // The leading "a" of KindOf picks the wording: a directory gives "p: is a directory, not a
    // regular file", while any other kind gives "p: not a regular file".
    return path + ": " + (kind[0] == 'a' ? "is " + kind + ", not a regular file" : kind);
}

// The temporary file being written, removed by a signal that ends the
// program before it is renamed into place.
char temporary_name[PATH_MAX];

// Restoring the default action and raising the signal again ends the process as the signal would
// have, without running this handler a second time.
void RemoveTemporaryAndDie(int signal) {
    if (temporary_name[0] != '\0') unlink(temporary_name);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

// While it is alive, the signals that end the program remove the temporary
// file first. Signals are held while the name is set or cleared, so that a
// handler never removes a file that is not ours.
class TemporaryGuard {
  public:
    // The previous actions are kept in saved_ so that the destructor puts them back in the same
    // order.
    TemporaryGuard() {
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndDie;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i)
            sigaction(kCleanupSignals[i], &action, &saved_[i]);
    }
    ~TemporaryGuard() {
        for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i)
            sigaction(kCleanupSignals[i], &saved_[i], nullptr);
    }
    TemporaryGuard(const TemporaryGuard&) = delete;
    TemporaryGuard& operator=(const TemporaryGuard&) = delete;

    // Release restores exactly the mask that Hold saved, so any signal that arrived meanwhile is
    // delivered only then.
    static void Hold(sigset_t& saved) {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &saved);
    }
    static void Release(const sigset_t& saved) { sigprocmask(SIG_SETMASK, &saved, nullptr); }

  private:
    struct sigaction saved_[std::size(kCleanupSignals)];
};

// The file that `path` finally names: itself, or the end of its symbolic
// links. `st` is that file's status; `exists` is false for a missing name.
bool ResolveTarget(const std::string& path, std::string& target, struct stat& st, bool& exists,
                   std::string& error) {
    target = path;
    // errno is consulted only when lstat failed; a missing name succeeds with exists false and
    // target equal to path.
    exists = lstat(path.c_str(), &st) == 0;
    if (!exists && errno == ENOENT) return true;
    if (!exists) {
        error = SystemError(path);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        // realpath follows the whole chain of links, so a link that leads nowhere fails here.
        char* real = realpath(path.c_str(), nullptr);
        if (real == nullptr) {
            error = SystemError(path + " is a symbolic link that leads nowhere");
            return false;
        }
        target = real;
        free(real);
        // The final file's status replaces the link's, so the kept permission bits come from the
        // file itself.
        if (stat(target.c_str(), &st) != 0) {
            error = SystemError(target);
            return false;
        }
    }
    if (!S_ISREG(st.st_mode)) {
        error = NotRegular(path, st.st_mode) + "; tome-bind replaces only regular files";
        return false;
    }
    return true;
}

// A new file with an unused name in the directory of `path`; O_EXCL refuses
// a name that exists, so no other file is ever opened or replaced.
int CreateTemporaryBeside(const std::string& path, std::string& temporary) {
    // For example, "docs/a.tome" gives dir "docs/" and base "a.tome", so names look like
    // "docs/.a.tome.tome-bind-123456"; a path without a slash uses the current directory.
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::random_device random;
    for (int i = 0; i < kTemporaryNameTries; ++i) {
        temporary = dir + '.' + base + ".tome-bind-" + std::to_string(random() % 1000000);
        sigset_t saved;
        // With signals blocked around open and the copy, a handler sees either no name or the name
        // of a file this call has just created.
        TemporaryGuard::Hold(saved);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // errno is saved because sigprocmask in Release may change it.
        const int open_error = errno;
        if (fd >= 0) std::strncpy(temporary_name, temporary.c_str(), sizeof temporary_name - 1);
        TemporaryGuard::Release(saved);
        errno = open_error;
        // Any error other than EEXIST ends the tries at once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The permission bits of the new file: the old file's, or what a new file
// gets under the umask; an executable may be run wherever it may be read.
mode_t ModeFor(const struct stat& old, bool exists, bool executable) {
    mode_t mode = old.st_mode & 07777;
    if (!exists) {
        // The umask can only be read by setting it, so it is put back at once; a mask of 022 gives
        // 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // Each read bit shifted right by two lands on the execute bit of the same class, so 0644
    // becomes 0755 and 0640 becomes 0750.
    if (executable) mode |= (mode & 0444) >> 2;
    return mode;
}

}  // namespace

bool ReadRegularFileInPieces(const std::string& path, std::size_t limit,
                             const std::function<bool(std::string_view)>& take, std::string& error,
                             std::size_t* size) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = SystemError(path);
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (!ok) error = SystemError(path);
    if (ok && !S_ISREG(st.st_mode)) {
        error = NotRegular(path, st.st_mode);
        ok = false;
    }
    if (ok && static_cast<std::uintmax_t>(st.st_size) > limit) {
        error = path + ": the file has " + std::to_string(st.st_size) + " bytes; the limit is " +
                std::to_string(limit);
        ok = false;
    }
    if (ok && size) *size = static_cast<std::size_t>(st.st_size);
    char buffer[65536];
    std::size_t read_so_far = 0;
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = SystemError(path);
            ok = false;
        } else if (n == 0) {
            break;
        } else if (read_so_far + static_cast<std::size_t>(n) > limit) {
            error = path + ": the file grew beyond " + std::to_string(limit) + " bytes";
            ok = false;
        } else {
            read_so_far += static_cast<std::size_t>(n);
            // A callback that returns false stops the reading but leaves ok true.
            if (!take(std::string_view(buffer, static_cast<std::size_t>(n)))) break;
        }
    }
    close(fd);
    return ok;
}

namespace {

template <typename Bytes>
bool ReadRegularFileInto(const std::string& path, std::size_t limit, Bytes& bytes,
                         std::string& error) {
    std::size_t size = 0;
    bytes.clear();
    return ReadRegularFileInPieces(
        path, limit,
        [&](std::string_view piece) {
            // The size is only a hint: the file may change while it is read.
            if (bytes.empty()) bytes.reserve(size);
            bytes.insert(bytes.end(), piece.begin(), piece.end());
            return true;
        },
        error, &size);
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                     std::string& error) {
    return ReadRegularFileInto(path, limit, bytes, error);
}

bool ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes,
                     std::string& error) {
    return ReadRegularFileInto(path, limit, bytes, error);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // stat follows links on both names; if either fails, the result is false.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool WriteFileSafely(const std::string& path, const std::vector<std::uint8_t>& bytes,
                     bool executable, std::string& error) {
    return WriteFileSafely(path, {std::span<const std::uint8_t>(bytes)}, executable, error);
}

bool WriteFileSafely(const std::string& path,
                     std::initializer_list<std::span<const std::uint8_t>> parts, bool executable,
                     std::string& error) {
    std::string target, temporary;
    struct stat old {};
    bool exists = false;
    if (!ResolveTarget(path, target, old, exists, error)) return false;
    // The guard is in place before the temporary file exists, and its destructor runs only after
    // temporary_name has been cleared.
    TemporaryGuard guard;
    const int fd = CreateTemporaryBeside(target, temporary);
    if (fd < 0) {
        error = SystemError("cannot create a file beside " + target);
        return false;
    }
    bool ok =
        std::all_of(parts.begin(), parts.end(),
                    [fd](std::span<const std::uint8_t> part) {
                        // all_of stops at the first part written short, so no later part is
                        // written after a failure.
                        return platform::WriteUpTo(fd, part.data(), part.size()) == part.size();
                    }) &&
        fchmod(fd, ModeFor(old, exists, executable)) == 0 && fsync(fd) == 0;
    if (!ok) error = SystemError("cannot write " + temporary);
    // A close error counts only when everything before it succeeded, so the first error's message
    // is the one kept.
    if (close(fd) != 0 && ok) {
        error = SystemError("cannot write " + temporary);
        ok = false;
    }
    sigset_t saved;
    // Blocking signals here keeps a handler from unlinking the temporary name between the rename
    // and the clearing of the name.
    TemporaryGuard::Hold(saved);
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        error = SystemError("cannot replace " + target);
        ok = false;
    }
    if (!ok) unlink(temporary.c_str());
    // The name is cleared on every path, so a later signal while the guard lives removes nothing.
    temporary_name[0] = '\0';
    TemporaryGuard::Release(saved);
    return ok;
}

void ForgetCachedPages(const std::string& path, std::uint64_t offset, std::uint64_t size) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // Errors from open and posix_fadvise are ignored, since the call is only advice to the system.
    posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(size), POSIX_FADV_DONTNEED);
    close(fd);
}

}  // namespace tome::writer
