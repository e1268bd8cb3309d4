// A reader bound at test time: the manuscript source is written into a fresh
// temporary folder and bound by tome-bind into a copy of the unbound reader.
// The folder goes with the object. path() is empty when binding failed.
// `name` is the source's file name, `options` more of tome-bind's options.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace tome::e2e {

class BoundReader {
  public:
    explicit BoundReader(const std::string& source, const std::string& name = "manual.txt",
                         const std::string& options = "");
    BoundReader(const BoundReader&) = delete;
    BoundReader& operator=(const BoundReader&) = delete;

    const std::string& path() const { return path_; }

  private:
    tome::testing::TempDir dir_{"tome-e2e"};
    std::string path_;
};

// The whole of a file the reader wrote, or empty while there is none.
std::string ReadWholeFile(const std::string& path);

}  // namespace tome::e2e
