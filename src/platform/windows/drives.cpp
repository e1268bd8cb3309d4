/*
 * Win32 side of Drives: existence checks, a search along a directory list, environment lookups,
 * and one or more swap files. A swap file is created new, hidden, temporary, unshared and deleted
 * on close, with an access list that grants only the running user. Its handle is an index into
 * handles_. A closed slot is set to null and never reused, so the index stays stable and Valid
 * rejects it afterwards. Read and Write go through InChunks, which splits a transfer into calls no
 * larger than one DWORD-sized piece.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <algorithm>

#include "platform/windows/files.h"

namespace tome::platform {

namespace {

bool IsPlainFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsSeparator(wchar_t ch) {
    return ch == L'\\' || ch == L'/';
}

std::wstring DirectoryOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    // With no separator the path is relative, so ".\\" makes FreeSpace ask about the current
    // directory; "C:\\swap\\a.tmp" gives "C:\\swap\\".
    if (slash == std::wstring::npos) return L".\\";
    return path.substr(0, slash + 1);
}

// Full access for the user running the reader, and for no one else.
std::wstring OwnerOnlyDescriptor() {
    HANDLE token = nullptr;
    // Any failure here yields an empty descriptor, and CreateSwapFile then refuses to create the
    // file at all.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    // The first call, with no buffer, only learns the size; it is expected to fail with that size
    // filled in.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> buffer(size);
    std::wstring descriptor;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        wchar_t* sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
            // SDDL: a protected DACL ("D:P") with a single allow entry ("A") for full file access
            // ("FA") to the user's SID.
            descriptor = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return descriptor;
}

// Moves `size` bytes in pieces a single call takes, until done or a call
// moves nothing; the bytes moved.
template <typename Move>
std::size_t InChunks(std::size_t size, Move move, bool valid) {
    // One GiB per call keeps each chunk within a DWORD: 3 GiB takes three calls of 1 GiB each.
    constexpr std::size_t kLargestCall = 1 << 30;
    std::size_t done = 0;
    while (valid && done < size) {
        DWORD moved = 0;
        const auto chunk = static_cast<DWORD>(std::min(size - done, kLargestCall));
        // A failed call or one that moves nothing ends the loop (end of file on Read), and the
        // caller sees the shorter count.
        if (!move(done, chunk, moved) || moved == 0) break;
        done += moved;
    }
    return done;
}

}  // namespace

bool WindowsDrives::Valid(int handle) const {
    // A handle is an index into handles_; it is valid only in range and only while its slot is not
    // null.
    return handle >= 0 && static_cast<std::size_t>(handle) < handles_.size() && handles_[handle];
}

WindowsDrives::~WindowsDrives() {
    for (void* handle : handles_)
        if (handle) CloseHandle(handle);
}

bool WindowsDrives::EntryExists(const std::string& name) {
    return !name.empty() && GetFileAttributesW(WideName(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string WindowsDrives::SearchFile(const std::string& name, const std::string& dirs) {
    for (std::string dir : SplitDirectoryList(dirs)) {
        // Relative entries are skipped, so the result never depends on the current directory.
        if (!IsAbsoluteWindowsPath(dir)) continue;
        // "C:\\tome" and "x.txt" become "C:\\tome\\x.txt"; "C:\\tome\\" is used as it is.
        if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
        if (IsPlainFile(WideName(dir + name))) return dir + name;
    }
    return {};
}

std::string WindowsDrives::ManualDirectory() {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        // When the buffer is too small the name is cut off and the full buffer size is returned,
        // so a length equal to the size doubles the buffer (260, 520, ...) and tries again.
        const DWORD length =
            GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length == 0) return {};
        if (length < self.size()) {
            self.resize(length);
            break;
        }
        self.resize(self.size() * 2);
    }
    const std::size_t slash = self.find_last_of(L"\\/");
    // The directory is returned without its trailing separator.
    return slash == std::wstring::npos ? std::string() : Utf8Name(self.substr(0, slash));
}

std::string WindowsDrives::GetEnv(const std::string& name) {
    const std::wstring wide = WideName(name);
    // With no buffer the call returns the size including the terminating null; 0 means the
    // variable is unset.
    const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), size);
    // The second call returns the length without the null, for example 3 for "abc" with size 4. A
    // result not below size means the value grew between the calls, and it is then dropped to
    // empty.
    value.resize(length < size ? length : 0);
    return Utf8Name(value);
}

std::string WindowsDrives::SwapDirectory() {
    std::string dir = GetEnv("TOME_SWAP_DIR");
    if (dir.empty()) {
        wchar_t temp[MAX_PATH + 1];
        // The length excludes the null. A result above MAX_PATH is the size actually needed, so it
        // is treated like a failure and ".\\" is used.
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        dir = length > 0 && length <= MAX_PATH ? Utf8Name(std::wstring_view(temp, length)) : ".\\";
    }
    // dir is never empty here: either the variable's value or one of the fallbacks.
    if (!IsSeparator(static_cast<wchar_t>(dir.back()))) dir += '\\';
    return dir;
}

std::int64_t WindowsDrives::FreeSpace(const std::string& path) {
    ULARGE_INTEGER available;
    // Asks about the directory that holds path, and gives the bytes free to this user; -1 when the
    // query fails.
    if (!GetDiskFreeSpaceExW(DirectoryOf(WideName(path)).c_str(), &available, nullptr, nullptr))
        return -1;
    return static_cast<std::int64_t>(available.QuadPart);
}

// A name that is there already, whatever it is, is refused, never opened or
// replaced.
int WindowsDrives::CreateSwapFile(const std::string& path) {
    const std::wstring descriptor = OwnerOnlyDescriptor();
    PSECURITY_DESCRIPTOR security = nullptr;
    // Without the owner-only descriptor no file is created.
    if (descriptor.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                                  descriptor.c_str(), SDDL_REVISION_1, &security, nullptr))
        return -1;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, security, FALSE};
    // Share mode 0 keeps every other opener out while the file is open, and CREATE_NEW fails on
    // any existing name.
    HANDLE file = CreateFileW(WideName(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, &attributes,
                              CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                              nullptr);
    // The descriptor is needed only while the file is being created.
    LocalFree(security);
    if (file == INVALID_HANDLE_VALUE) return -1;
    handles_.push_back(file);
    // Slots are never reused, so each swap file gets the next index.
    return static_cast<int>(handles_.size() - 1);
}

bool WindowsDrives::SeekStart(int handle) {
    if (!Valid(handle)) return false;
    LARGE_INTEGER start = {};
    // Moves back to the start so the swap file can be read back from the beginning.
    return SetFilePointerEx(handles_[handle], start, nullptr, FILE_BEGIN);
}

std::size_t WindowsDrives::Write(int handle, const std::uint8_t* data, std::size_t size) {
    return InChunks(
        size,
        [&](std::size_t done, DWORD chunk, DWORD& moved) {
            // handles_[handle] is touched only when Valid held, because InChunks does not loop
            // when valid is false.
            return WriteFile(handles_[handle], data + done, chunk, &moved, nullptr);
        },
        Valid(handle));
}

std::size_t WindowsDrives::Read(int handle, std::uint8_t* data, std::size_t size) {
    return InChunks(
        size,
        [&](std::size_t done, DWORD chunk, DWORD& moved) {
            return ReadFile(handles_[handle], data + done, chunk, &moved, nullptr);
        },
        Valid(handle));
}

// Closing deletes the swap file.
void WindowsDrives::Close(int handle) {
    if (!Valid(handle)) return;
    // FILE_FLAG_DELETE_ON_CLOSE makes this close delete the file. The null slot then fails Valid
    // and is skipped by the destructor.
    CloseHandle(handles_[handle]);
    handles_[handle] = nullptr;
}

void WindowsDrives::Delete(const std::string& path) {
    // The result is ignored; a missing file is no error to the caller.
    DeleteFileW(WideName(path).c_str());
}

}  // namespace tome::platform
