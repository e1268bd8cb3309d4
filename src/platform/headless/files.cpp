/*
 * Keeps test files and print jobs in memory. HeadlessFiles maps open handles to names and stores
 * each file's bytes in contents, while HeadlessPrinter appends each print's bytes to the last
 * entry of jobs, holding them back while stalled. The public switches make writes stall, fall
 * short or fail, and Outcome combines the printer's failure flag with the scripted command result.
 */
#include "platform/headless/files.h"

#include <algorithm>

namespace tome::platform {

bool HeadlessFiles::Exists(std::string_view name) {
    return contents.contains(name) || directories.contains(name);
}

int HeadlessFiles::Create(std::string_view name, int& handle) {
    if (name.empty()) return kDosPathNotFound;
    if (directories.contains(name) || read_only.contains(name)) return kDosAccessDenied;
    // An existing file of the same name is emptied, as creating over it truncates.
    contents[std::string(name)].clear();
    // Handles count up from 5 and are not reused.
    handle = next_handle_++;
    open_[handle] = std::string(name);
    return 0;
}

int HeadlessFiles::Write(int handle, std::string_view bytes, std::size_t& written) {
    written = 0;
    const auto file = open_.find(handle);
    if (file == open_.end()) return kDosInvalidHandle;
    // The hook runs before any fault check, so it sees failing and stalled writes too.
    if (on_write) on_write();
    if (fail_writes) return kDosWriteFault;
    if (stalled) return 0;
    // With disk_free 3, writing "hello" stores "hel", sets written to 3 and returns kDosDiskFull.
    written = std::min(bytes.size(), disk_free);
    contents[file->second].append(bytes.substr(0, written));
    disk_free -= written;
    return written == bytes.size() ? 0 : kDosDiskFull;
}

void HeadlessFiles::WaitToWrite(int, int) {
    ++waits;
    if (on_wait) on_wait();
}

int HeadlessFiles::Close(int handle) {
    if (open_.erase(handle) == 0) return kDosInvalidHandle;
    // The handle is released even when the close reports a fault.
    return fail_close ? kDosWriteFault : 0;
}

int HeadlessFiles::Discard(int handle, std::string_view name) {
    // The close result is ignored; only a missing name is reported.
    Close(handle);
    const auto file = contents.find(name);
    if (file == contents.end()) return kDosFileNotFound;
    contents.erase(file);
    return 0;
}

bool HeadlessPrinter::PrinterReady() {
    // A new job entry opens only on the first ready check made outside a job.
    if (ready && !in_job) {
        jobs.emplace_back();
        in_job = true;
    }
    return ready;
}

bool HeadlessPrinter::Write(std::string_view bytes) {
    // Write relies on PrinterReady having opened a job.
    std::string& job = jobs.back();
    // Held bytes count toward the limit: with fail_after 10, a job of 8 bytes and 3 more written
    // fails. After one failure every write fails until EndJob.
    if (failed_ || job.size() + held_.size() + bytes.size() > fail_after) {
        failed_ = true;
        ++failed_writes;
        return false;
    }
    if (stalled)
        held_.append(bytes);
    else
        job.append(bytes);
    return true;
}

void HeadlessPrinter::WaitForPrinter(int) {
    ++waits;
    if (on_wait) on_wait();
    // After CloseJob, each wait uses up one of the command's remaining waits.
    if (closed_ && command_waits > 0) --command_waits;
    if (!stalled) {
        // Held bytes reach the job only on a wait while the printer is not stalled.
        jobs.back() += held_;
        held_.clear();
    }
}

void HeadlessPrinter::CloseJob(bool cancel) {
    closed_ = true;
    cancelled = cancel;
    if (cancel) held_.clear();
}

PrintOutcome HeadlessPrinter::Outcome() {
    if (closed_ && command_waits > 0) return PrintOutcome::kRunning;
    // A scripted command_outcome other than kPrinted takes precedence over a write failure.
    if (command_outcome != PrintOutcome::kPrinted) return command_outcome;
    return failed_ ? PrintOutcome::kWriteFailed : PrintOutcome::kPrinted;
}

void HeadlessPrinter::EndJob() {
    in_job = false;
    closed_ = false;
    failed_ = false;
    held_.clear();
}

}  // namespace tome::platform
