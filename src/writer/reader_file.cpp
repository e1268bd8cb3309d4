/*
 * Reads a reader executable into memory, finds its embedded manuscript image by a marker, and
 * writes a changed copy back through a temporary file. FindImage works on the bytes ReadWholeFile
 * returns. WriteFileSafely writes and closes the temporary, may add execute bits, then renames it
 * over the target. Each function returns false with a message in `error`.
 */
#include "writer/reader_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "viewer/embedded_image.h"
#include "viewer/image.h"

namespace tome::writer {

namespace fs = std::filesystem;

namespace {

constexpr int kTemporaryNameTries = 16;

std::string SystemError(const std::string& what) {
    // This reads errno when it is called, so callers build the message straight after the failing
    // call, before another call can change errno.
    return what + ": " + std::strerror(errno);
}

// A new file with an unused name in the directory of `path`. fopen's "x" mode
// refuses a name that exists, so no other file is ever opened or replaced.
std::FILE* CreateTemporaryBeside(const fs::path& path, fs::path& temporary) {
    std::random_device random;
    for (int i = 0; i < kTemporaryNameTries; ++i) {
        temporary = path;
        // For a target "dir/reader" this gives a name like "dir/.reader.tome-bind-4821", in the
        // same directory as the target.
        temporary.replace_filename('.' + path.filename().string() + ".tome-bind-" +
                                   std::to_string(random() % 1000000));
        if (std::FILE* file = std::fopen(temporary.c_str(), "wbx")) return file;
        // Any error other than a taken name, such as a missing directory, would repeat on every
        // try, so it ends the loop with errno still set.
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

bool AddExecuteBits(const fs::path& path, std::error_code& code) {
    const fs::perms p = fs::status(path, code).permissions();
    if (code) return false;
    fs::perms add = fs::perms::none;
    // Execute is granted only to the classes that may read: 0644 becomes 0755, and 0600 becomes
    // 0700.
    if ((p & fs::perms::owner_read) != fs::perms::none) add |= fs::perms::owner_exec;
    if ((p & fs::perms::group_read) != fs::perms::none) add |= fs::perms::group_exec;
    if ((p & fs::perms::others_read) != fs::perms::none) add |= fs::perms::others_exec;
    fs::permissions(path, add, fs::perm_options::add, code);
    return !code;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    // Opening at the end makes tellg the file's size, so the buffer is sized once before seeking
    // back to read it.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = SystemError(path);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()))) {
        error = SystemError(path);
        return false;
    }
    return true;
}

bool FindImage(const std::vector<std::uint8_t>& exe, std::size_t& at, std::string& error) {
    using viewer::kMarkerHead;
    using viewer::kMarkerHeadSize;
    using viewer::kMarkerTail;
    const std::boyer_moore_horspool_searcher head(kMarkerHead, kMarkerHead + kMarkerHeadSize);
    const std::size_t tail_size = viewer::kMarkerSize - kMarkerHeadSize;
    int found = 0;
    for (auto it = std::search(exe.begin(), exe.end(), head); it != exe.end();
         it = std::search(it + 1, exe.end(), head)) {
        const auto tail = it + static_cast<std::ptrdiff_t>(kMarkerHeadSize);
        if (static_cast<std::size_t>(exe.end() - tail) >= tail_size &&
            std::equal(kMarkerTail, kMarkerTail + tail_size, tail,
                       [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; })) {
            ++found;
            // The offset points behind the whole marker, and found counts full markers only.
            at = static_cast<std::size_t>(tail - exe.begin()) + tail_size;
        }
    }
    if (found == 0) {
        error = "no manuscript block: this is not a tome reader";
        return false;
    }
    if (found > 1) {
        error = "the manuscript block's marker occurs " + std::to_string(found) +
                " times; the block cannot be told apart";
        return false;
    }
    // at lies behind a matched marker and so never past the end, so the subtraction cannot wrap.
    if (exe.size() - at < viewer::kImageSize) {
        error = "the manuscript block is cut short";
        return false;
    }
    return true;
}

bool WriteFileSafely(const std::string& path, const std::vector<std::uint8_t>& bytes,
                     bool executable, std::string& error) {
    const fs::path target(path);
    fs::path temporary;
    std::FILE* file = CreateTemporaryBeside(target, temporary);
    if (file == nullptr) {
        error = SystemError("cannot create a file beside " + path);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (!ok) error = SystemError("cannot write " + temporary.string());
    // fclose flushes buffered data, so its failure is a write failure too. If fwrite already
    // failed, its message is kept.
    if (std::fclose(file) != 0 && ok) {
        error = SystemError("cannot write " + temporary.string());
        ok = false;
    }
    std::error_code code;
    if (ok && executable && !AddExecuteBits(temporary, code)) {
        error = "cannot make " + temporary.string() + " executable: " + code.message();
        ok = false;
    }
    if (ok) {
        fs::rename(temporary, target, code);
        if (code) {
            error = "cannot replace " + path + ": " + code.message();
            ok = false;
        }
    }
    // The temporary is removed after every failure, including a failed rename. The removal's own
    // error is ignored, so the first message stands.
    if (!ok) fs::remove(temporary, code);
    return ok;
}

}  // namespace tome::writer
