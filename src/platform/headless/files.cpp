#include "platform/headless/files.h"

#include <algorithm>

namespace tome::platform {

bool HeadlessFiles::Exists(std::string_view name) {
    return contents.contains(name) || directories.contains(name);
}

int HeadlessFiles::Create(std::string_view name, int& handle) {
    if (name.empty()) return kDosPathNotFound;
    if (directories.contains(name) || read_only.contains(name)) return kDosAccessDenied;
    contents[std::string(name)].clear();
    handle = next_handle_++;
    open_[handle] = std::string(name);
    return 0;
}

int HeadlessFiles::Write(int handle, std::string_view bytes) {
    const auto file = open_.find(handle);
    if (file == open_.end()) return kDosInvalidHandle;
    if (fail_writes) return kDosWriteFault;
    const std::size_t fits = std::min(bytes.size(), disk_free);
    contents[file->second].append(bytes.substr(0, fits));
    disk_free -= fits;
    return fits == bytes.size() ? 0 : kDosDiskFull;
}

int HeadlessFiles::Close(int handle) {
    if (open_.erase(handle) == 0) return kDosInvalidHandle;
    return fail_close ? kDosWriteFault : 0;
}

int HeadlessFiles::Discard(int handle, std::string_view name) {
    Close(handle);
    const auto file = contents.find(name);
    if (file == contents.end()) return kDosFileNotFound;
    if (devices.contains(name)) return kDosAccessDenied;
    contents.erase(file);
    return 0;
}

bool HeadlessPrinter::PrinterReady() {
    if (ready && !in_job) {
        jobs.emplace_back();
        in_job = true;
    }
    return ready;
}

bool HeadlessPrinter::Write(std::string_view bytes) {
    std::string& job = jobs.back();
    if (job.size() + bytes.size() > fail_after) {
        ++failed_writes;
        return false;
    }
    job.append(bytes);
    return true;
}

void HeadlessPrinter::EndJob() {
    in_job = false;
}

}  // namespace tome::platform
