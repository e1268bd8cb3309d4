/*
 * Writes the given source into the object's temporary folder and binds it into a reader by running
 * tome-bind through the shell. ReadWholeFile returns a file's bytes unchanged.
 */
#include "harness/bound_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness/terminal_session.h"

namespace tome::e2e {

BoundReader::BoundReader(const std::string& source, const std::string& name,
                         const std::string& options) {
    // With no folder there is nowhere to write, and path_ stays empty as for a failed bind.
    if (dir_.path().empty()) return;
    const std::string dir = dir_.path().string();
    const std::string source_file = dir + "/" + name;
    std::ofstream(source_file) << source;
    const std::string reader = dir + "/manual";
    const std::string command = BuildPath("tome-bind") + " " + source_file + " -o " + reader +
                                " --reader " + BuildPath("reader/tome-unbound") + " " + options +
                                " >/dev/null";
    // Only a zero status from the shell sets path_; any other result leaves it empty.
    if (std::system(command.c_str()) == 0) path_ = reader;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace tome::e2e
