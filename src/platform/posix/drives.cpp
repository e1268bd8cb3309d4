/*
 * Maps the Drives service onto a POSIX host. DOS-style names pass through ResolveHostName, which
 * turns backslashes into slashes and fixes the case of each missing part one directory at a time.
 * The swap file is created private and exclusive. Its path is first copied into a static buffer,
 * so RemoveArmedSwapFile can unlink it even from a signal handler; Delete or a failed create
 * disarms it.
 */
#include "platform/posix/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/posix/write_all.h"

namespace tome::platform {

namespace {

constexpr mode_t kOwnerOnly = 0600;

// The armed swap file's name, for a signal handler to remove it.
char armed_path[PATH_MAX];
// Set to 1 only once armed_path holds a whole, terminated path.
volatile sig_atomic_t armed = 0;

void ArmRemoval(const std::string& path) {
    // Disarmed before the copy, so a signal arriving mid-copy never unlinks a half-written name; a
    // path too long for the buffer leaves nothing armed.
    armed = 0;
    if (path.size() >= sizeof armed_path) return;
    std::memcpy(armed_path, path.c_str(), path.size() + 1);
    armed = 1;
}

// The entry of `dir` named `part` in any case, or empty.
std::string MatchInAnyCase(const std::string& dir, const std::string& part) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    // The first match in readdir order wins, so when several entries differ only in case, which
    // one is picked is not fixed.
    while (const dirent* entry = readdir(d)) {
        if (strcasecmp(entry->d_name, part.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat: a dangling symlink still counts as present, so no case match replaces it.
    return lstat(path.c_str(), &st) == 0;
}

bool IsPlainFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // Example: "/x" gives "/", "x" gives ".", "a/b/c" gives "a/b".
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string ResolveHostName(const std::string& name) {
    std::string path = name;
    for (char& ch : path)
        if (ch == '\\') ch = '/';
    if (path.empty() || Exists(path)) return path;
    std::string done;
    std::size_t at = 0;
    if (path[0] == '/') {
        done = "/";
        at = 1;
    }
    // The condition uses <= so the part after the last slash is visited. Example:
    // "Docs\readme.TXT" with docs/README.txt on disk becomes "docs/", then "docs/README.txt".
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        const std::string dir = done.empty() ? "" : done;
        if (!part.empty() && !Exists(dir + part)) {
            const std::string match = MatchInAnyCase(dir.empty() ? "." : dir, part);
            if (!match.empty()) part = match;
        }
        done += part;
        if (end < path.size()) done += '/';
        at = end + 1;
    }
    return done;
}

void RemoveArmedSwapFile() {
    if (!armed) return;
    // Cleared before unlink, so a second call does nothing.
    armed = 0;
    unlink(armed_path);
}

bool PosixDrives::EntryExists(const std::string& name) {
    return Exists(ResolveHostName(name));
}

std::string PosixDrives::SearchFile(const std::string& name, const std::string& dirs) {
    std::size_t at = 0;
    while (at <= dirs.size()) {
        std::size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(at, end - at);
        at = end + 1;
        // Empty and relative entries are skipped, so the current directory is never searched
        // through this list.
        if (dir.empty() || dir[0] != '/') continue;
        if (dir.back() != '/') dir += '/';
        const std::string candidate = ResolveHostName(dir + name);
        if (IsPlainFile(candidate)) return candidate;
    }
    return {};
}

std::string PosixDrives::ManualDirectory() {
    char self[PATH_MAX];
    // readlink does not terminate the text, hence the explicit length below; empty on failure.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    return DirectoryOf(std::string(self, static_cast<std::size_t>(n)));
}

std::string PosixDrives::GetEnv(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}

std::string PosixDrives::SwapDirectory() {
    for (const char* variable : {"TOME_SWAP_DIR", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        std::string dir = GetEnv(variable);
        if (dir.empty()) continue;
        if (dir.back() != '/') dir += '/';
        return dir;
    }
    return "/tmp/";
}

std::int64_t PosixDrives::FreeSpace(const std::string& path) {
    struct statvfs fs;
    if (statvfs(DirectoryOf(path).c_str(), &fs) != 0) return -1;
    // f_bavail counts blocks free to unprivileged users, in units of f_frsize. The directory is
    // asked because the file may not exist yet.
    return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

// A name planted there before, symlink or not, is refused, never followed or
// replaced: another user may own the directory's neighbours.
int PosixDrives::CreateSwapFile(const std::string& path) {
    // Armed before open so that a signal right after creation still removes the file. A failed
    // open disarms at once, since that name was never ours.
    ArmRemoval(path);
    const int fd =
        open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnly);
    if (fd < 0) armed = 0;
    return fd;
}

bool PosixDrives::SeekStart(int handle) {
    return lseek(handle, 0, SEEK_SET) == 0;
}

std::size_t PosixDrives::Write(int handle, const std::uint8_t* data, std::size_t size) {
    return WriteUpTo(handle, data, size);
}

std::size_t PosixDrives::Read(int handle, std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = read(handle, data + done, size - done);
        // Interrupts are retried and short reads continue; end of file or an error stops the loop,
        // so a count below size tells the caller.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void PosixDrives::Close(int handle) {
    close(handle);
}

void PosixDrives::Delete(const std::string& path) {
    unlink(path.c_str());
    armed = 0;
}

}  // namespace tome::platform
