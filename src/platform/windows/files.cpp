/*
 * Win32 file output for DOS-style callers, and the printer channel. WindowsFiles keeps its handles
 * in a vector indexed by DOS handle, sets closed slots to null, and reports every failure as a DOS
 * error number through DosErrorForWin32. WindowsPrinter picks one of three outputs from its
 * setting: a device or file kept open, a command fed through a pipe, or a raw spooler document on
 * the default printer. PrinterReady starts the output, Write sends bytes, CloseJob ends the
 * command's input or the spooler document, Outcome is polled, and EndJob releases the process and
 * resets the failure flag.
 */
#include "platform/windows/files.h"

#include <windows.h>
#include <winspool.h>

#include <algorithm>

namespace tome::platform {

namespace {}  // namespace

// WriteFile may take fewer bytes than asked, so the loop resends the rest. A write that takes
// nothing counts as a failure, so the loop cannot spin forever.
bool WriteAllTo(void* handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

int DosErrorForWin32(unsigned long error) {
    // Win32 codes that share a DOS meaning pass unchanged, nearby ones fold onto the closest DOS
    // code, and anything else becomes a general failure.
    switch (error) {
        case ERROR_SUCCESS:
            return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_ACCESS_DENIED:
        case ERROR_INVALID_HANDLE:
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_BAD_FORMAT:
        case ERROR_HANDLE_DISK_FULL:
            return static_cast<int>(error);
        case ERROR_OUTOFMEMORY:
            return kDosNotEnoughMemory;
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return kDosPathNotFound;
        case ERROR_WRITE_PROTECT:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_FILE_EXISTS:
            return kDosAccessDenied;
        case ERROR_BAD_EXE_FORMAT:
        case ERROR_EXE_MACHINE_TYPE_MISMATCH:
            return kDosBadFormat;
        case ERROR_DISK_FULL:
            return kDosDiskFull;
        case ERROR_WRITE_FAULT:
        case ERROR_CRC:
            return kDosWriteFault;
        default:
            return kDosGeneralFailure;
    }
}

WindowsFiles::~WindowsFiles() {
    for (void* handle : handles_)
        if (handle) CloseHandle(handle);
}

bool WindowsFiles::Exists(std::string_view name) {
    return !name.empty() && GetFileAttributesW(WideName(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int WindowsFiles::Create(std::string_view name, int& handle) {
    // An empty name fails as not found without a system call.
    if (name.empty()) return kDosFileNotFound;
    // CREATE_ALWAYS empties an existing file; FILE_SHARE_READ lets other programs read it while it
    // is being written.
    HANDLE file = CreateFileW(WideName(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return DosErrorForWin32(GetLastError());
    // A console (CON, and con.txt where the system reads it so) is no file:
    // the text would land on the screen.
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so it tells a console apart from a real
    // file.
    if (GetConsoleMode(file, &mode)) {
        CloseHandle(file);
        return kDosAccessDenied;
    }
    handles_.push_back(file);
    handle = static_cast<int>(handles_.size() - 1);
    return 0;
}

// The writes wait until the file takes all.
int WindowsFiles::Write(int handle, std::string_view bytes, std::size_t& written) {
    written = 0;
    if (handle < 0 || static_cast<std::size_t>(handle) >= handles_.size() || !handles_[handle])
        return kDosInvalidHandle;
    // The error is cleared first: a write that succeeds but takes nothing leaves it unset, and
    // that case is reported as a full disk.
    SetLastError(ERROR_SUCCESS);
    if (WriteAllTo(handles_[handle], bytes)) {
        // Success is all or nothing: on a failure written stays 0 even if part of the bytes went
        // out.
        written = bytes.size();
        return 0;
    }
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? kDosDiskFull : DosErrorForWin32(error);
}

// Nothing to wait for, because Write returns only once all bytes are taken or a write has failed.
void WindowsFiles::WaitToWrite(int handle, int milliseconds) {
    (void)handle;
    (void)milliseconds;
}

int WindowsFiles::Close(int handle) {
    if (handle < 0 || static_cast<std::size_t>(handle) >= handles_.size() || !handles_[handle])
        return kDosInvalidHandle;
    const bool closed = CloseHandle(handles_[handle]);
    // The slot is cleared even when CloseHandle fails, so the same handle is never closed twice.
    handles_[handle] = nullptr;
    return closed ? 0 : DosErrorForWin32(GetLastError());
}

// The name is removed only when it stands for the very file the handle
// writes to: a plain file on a disk, not a device, a pipe or a link.
int WindowsFiles::Discard(int handle, std::string_view name) {
    if (handle < 0 || static_cast<std::size_t>(handle) >= handles_.size() || !handles_[handle])
        return kDosInvalidHandle;
    HANDLE written = handles_[handle];
    BY_HANDLE_FILE_INFORMATION ours = {}, named = {};
    // Only a disk file that is not a reparse point is a candidate for deletion.
    bool same = GetFileType(written) == FILE_TYPE_DISK &&
                GetFileInformationByHandle(written, &ours) &&
                !(ours.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (same) {
        // Opened with no access and full sharing, only to read its identity.
        // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so a link never matches the file it
        // points to.
        HANDLE other = CreateFileW(WideName(name).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        // The same volume serial number and file index means the name and the handle are one file.
        same = other != INVALID_HANDLE_VALUE && GetFileInformationByHandle(other, &named) &&
               named.dwVolumeSerialNumber == ours.dwVolumeSerialNumber &&
               named.nFileIndexHigh == ours.nFileIndexHigh &&
               named.nFileIndexLow == ours.nFileIndexLow;
        if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    }
    // The handle is closed before deleting: it was opened without FILE_SHARE_DELETE, so deleting
    // it while open would fail.
    const int closed = Close(handle);
    if (!same) return closed;
    // When the delete fails, its error is returned in place of the close result.
    return DeleteFileW(WideName(name).c_str()) ? closed : DosErrorForWin32(GetLastError());
}

WindowsPrinter::WindowsPrinter(const wchar_t* setting) {
    // A null or empty setting leaves both device_ and command_ empty, which later selects the
    // spooler.
    if (setting == nullptr || *setting == L'\0') return;
    // "|lpr" gives the command "lpr"; any other setting names a device or file.
    if (setting[0] == L'|')
        command_ = setting + 1;
    else
        device_ = setting;
}

WindowsPrinter::~WindowsPrinter() {
    // EndJob ends any open job first; file_ can then only be the device handle.
    EndJob();
    if (file_) CloseHandle(file_);
}

bool WindowsPrinter::PrinterReady() {
    if (!device_.empty()) {
        if (!file_) {
            // OPEN_ALWAYS with FILE_APPEND_DATA creates a missing file and appends to an existing
            // one. On failure file_ stays null, so the next call tries again.
            HANDLE file = CreateFileW(device_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) file_ = file;
        }
        return file_ != nullptr;
    }
    // A started command counts as ready until EndJob clears child_, even after CloseJob has closed
    // its input.
    if (child_ || spooler_) return true;
    if (!command_.empty()) return StartCommand();
    return StartSpoolerJob();
}

// The command reads the print on its standard input; what it prints goes
// nowhere, the screen is ours.
bool WindowsPrinter::StartCommand() {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return false;
    // Only the read end is inherited. Once this side closes the write end, the child's input
    // reaches end of file.
    SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read_end;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    // "/d" skips the interpreter's AutoRun commands and "/c" runs the command and then exits.
    std::wstring line = L"cmd.exe /d /c " + command_;
    PROCESS_INFORMATION process = {};
    const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    // The child holds its own inherited copies, so this process's copies of the read end and NUL
    // are closed.
    CloseHandle(read_end);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!started) {
        CloseHandle(write_end);
        return false;
    }
    // Only the process handle is kept, for waiting and for the exit code.
    CloseHandle(process.hThread);
    child_ = process.hProcess;
    file_ = write_end;
    return true;
}

// A print on the default printer is one spooler document of raw data.
bool WindowsPrinter::StartSpoolerJob() {
    DWORD size = 0;
    // The first call only reports the needed size in characters; 0 means there is no default
    // printer.
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0) return false;
    std::wstring name(size, L'\0');
    if (!GetDefaultPrinterW(name.data(), &size)) return false;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return false;
    wchar_t document[] = L"tome", raw[] = L"RAW";
    // Document name, no output file, and the RAW data type, so the bytes reach the printer
    // unchanged.
    DOC_INFO_1W info = {document, nullptr, raw};
    if (StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info)) == 0) {
        ClosePrinter(printer);
        return false;
    }
    StartPagePrinter(printer);
    spooler_ = printer;
    return true;
}

bool WindowsPrinter::Write(std::string_view bytes) {
    // A failure sticks for the rest of the print; only EndJob clears it.
    if (failed_) return false;
    if (spooler_) {
        DWORD done = 0;
        // An empty write never fails. A short write counts as a failure. The const_cast is needed
        // because the API takes a non-const buffer.
        failed_ = !bytes.empty() && (!WritePrinter(spooler_, const_cast<char*>(bytes.data()),
                                                   static_cast<DWORD>(bytes.size()), &done) ||
                                     done != bytes.size());
    } else {
        // file_ is the device or the command's pipe; it is null after CloseJob has ended a
        // command's input, and writing then fails.
        failed_ = !file_ || !WriteAllTo(file_, bytes);
    }
    return !failed_;
}

void WindowsPrinter::WaitForPrinter(int milliseconds) {
    // Waits only once CloseJob has closed the command's input; a negative time becomes 0.
    if (child_ && !file_)
        WaitForSingleObject(child_, static_cast<DWORD>(std::max(milliseconds, 0)));
}

// The command's input ends, or the spooler's document. Nothing is held
// back, so a cancelled print has nothing left to drop.
void WindowsPrinter::CloseJob(bool cancel) {
    (void)cancel;
    if (spooler_) {
        EndPagePrinter(spooler_);
        EndDocPrinter(spooler_);
        ClosePrinter(spooler_);
        spooler_ = nullptr;
    }
    // Closing the pipe ends the command's input. A device has no child_, so its handle stays open
    // for the whole run.
    if (child_ && file_) {
        CloseHandle(file_);
        file_ = nullptr;
    }
}

// The command interpreter ends with 9009 for a command it cannot find. That
// is told before a failed write, which a command gone at once causes.
PrintOutcome WindowsPrinter::Outcome() {
    constexpr DWORD kCommandNotFound = 9009;
    // If the exit code cannot be read, the command is still reported as running.
    if (child_) {
        DWORD code = 0;
        if (!GetExitCodeProcess(child_, &code) || code == STILL_ACTIVE)
            return PrintOutcome::kRunning;
        if (code == kCommandNotFound) return PrintOutcome::kCommandNotFound;
    }
    // A command that exits at once with 9009 reports kCommandNotFound, even though its writes have
    // failed by then.
    return failed_ ? PrintOutcome::kWriteFailed : PrintOutcome::kPrinted;
}

// A command still running finishes by itself.
void WindowsPrinter::EndJob() {
    CloseJob(false);
    // The process handle is closed without waiting for the command or ending it.
    if (child_) {
        CloseHandle(child_);
        child_ = nullptr;
    }
    failed_ = false;
}

}  // namespace tome::platform
