// Temporary directories for tests: each fresh, under the test's own
// temporary directory (GoogleTest's, which follows TEST_TMPDIR and TMPDIR),
// and removed with all it holds when the object goes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tome::testing {

class TempDir {
  public:
    // `prefix` starts the directory's name; the rest is made unique.
    explicit TempDir(std::string_view prefix = "tome") {
        std::string pattern = ::testing::TempDir() + std::string(prefix) + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty when the directory could not be made.
    const std::filesystem::path& path() const { return dir_; }
    // A name inside the directory.
    std::string Path(std::string_view name) const { return (dir_ / name).string(); }

    // A file (or with a trailing "/", a directory) below the directory.
    void Make(const std::string& name, std::string_view content = "x") const {
        const std::filesystem::path p = dir_ / name;
        if (name.back() == '/') {
            std::filesystem::create_directories(p);
            return;
        }
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }

  private:
    std::filesystem::path dir_;
};

// A fresh directory made the working directory for the object's life.
class TempWorkDir : public TempDir {
  public:
    explicit TempWorkDir(std::string_view prefix = "tome-work")
        : TempDir(prefix), old_(std::filesystem::current_path()) {
        std::filesystem::current_path(path());
    }
    ~TempWorkDir() { std::filesystem::current_path(old_); }

  private:
    std::filesystem::path old_;
};

}  // namespace tome::testing
