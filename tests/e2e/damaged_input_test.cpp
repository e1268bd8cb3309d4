// Damaged and hostile input end to end: a bound manual whose image was
// damaged after binding shows a wrong line rather than crashing, and
// tome-bind refuses to write over its own file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/terminal_session.h"
#include "support/image_builder.h"
#include "support/temp_dir.h"

namespace tome::e2e {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::string& path) {
    std::error_code error;
    Bytes bytes(std::filesystem::file_size(path, error));
    if (error) return {};
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A large image whose first line is `first`.
Bytes LargeImage(const std::string& first) {
    return testing::ImageBuilder().Large().Title("Damaged").Line(first).Line("after").Build();
}

// A block line whose runs add up to more columns than 32 bits count, bound
// in place of a sound line of as many bytes (highlight codes, no column at
// all), which is all the binder lets through: the reader draws what fits in
// the row.
TEST(DamagedInput, ALineWiderThanAnyColumnCountShowsAsAWrongLine) {
    constexpr int kRuns = 9'000'000;  // of 255 columns each
    std::string runs(1, '\0');        // a block line without attributes
    runs.reserve(1 + 2 * kRuns);
    for (int k = 0; k < kRuns; ++k) runs += "x\xff";
    const Bytes sound = LargeImage(std::string(runs.size(), '\x03'));
    const Bytes damaged = LargeImage(runs);
    ASSERT_EQ(sound.size(), damaged.size());

    testing::TempDir dir("tome-e2e");
    WriteAll(dir.Path("image"), sound);
    const std::string bind = BuildPath("tome-bind") + " --image " + dir.Path("image") + " -o " +
                             dir.Path("manual") + " --reader " + BuildPath("reader/tome-unbound") +
                             " >/dev/null";
    ASSERT_EQ(std::system(bind.c_str()), 0);
    Bytes manual = ReadAll(dir.Path("manual"));
    const auto at = std::search(manual.begin(), manual.end(), sound.begin(), sound.end());
    ASSERT_NE(at, manual.end());
    std::copy(damaged.begin(), damaged.end(), at);
    WriteAll(dir.Path("manual"), manual);

    // Each screen walks the whole line: slow under the sanitizers.
    constexpr int kWalkMs = 60000;
    SessionOptions options;
    options.program = dir.Path("manual");
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForRow(3, "after", kWalkMs)) << session.ScreenText();
    EXPECT_EQ(session.RowText(2), std::string(80, 'x'));
    session.SendKey("Right");
    ASSERT_TRUE(session.WaitForRow(2, "«x", kWalkMs)) << session.ScreenText();
    session.Send("q");
    const ExitStatus status = session.WaitForExit(kWalkMs);
    EXPECT_EQ(status.signal, 0);
    EXPECT_EQ(status.code, 0);
}

// The output named as tome-bind's own file, by its name or another: refused,
// and the program stays as it was.
TEST(DamagedInput, TomeBindDoesNotWriteOverItself) {
    testing::TempDir dir("tome-e2e");
    const std::string bind = dir.Path("tome-bind");
    std::filesystem::copy_file(BuildPath("tome-bind"), bind);
    std::filesystem::permissions(bind, std::filesystem::perms::owner_all);
    std::filesystem::create_symlink(bind, dir.Path("link"));
    const Bytes before = ReadAll(bind);
    std::ofstream(dir.Path("s.txt")) << "a source\n";
    for (const char* output : {"tome-bind", "link"}) {
        SCOPED_TRACE(output);
        const std::string command = bind + " " + dir.Path("s.txt") + " -o " + dir.Path(output) +
                                    " --reader " + BuildPath("reader/tome-unbound") + " 2>" +
                                    dir.Path("err");
        EXPECT_NE(std::system(command.c_str()), 0);
        const Bytes err = ReadAll(dir.Path("err"));
        EXPECT_NE(std::string(err.begin(), err.end()).find("is the same file as this tome-bind"),
                  std::string::npos);
        EXPECT_TRUE(ReadAll(bind) == before);
    }
}

}  // namespace
}  // namespace tome::e2e
