// Random and mutated sources never crash the writer; every source it accepts
// makes a sound image, and the dump of that image binds to the same image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "viewer/image.h"
#include "viewer/image_check.h"
#include "writer/source/source_dump.h"
#include "writer_helpers.h"

namespace tome::writer {
namespace {

using testing::TryBind;

// The path is built from this test file's own location, so the guide is found whatever the working
// directory is.
const std::string kGuide =
    (std::filesystem::path(__FILE__).parent_path() / "../../manuscripts/guide.txt").string();

// Reads the file in binary so its line endings stay as written; a file that cannot be opened gives
// an empty string, which the guide tests then reject.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Binds `source` (read as if it were `file`); if it is accepted, checks the
// image and that its dump binds to the same image.
void CheckAcceptedSource(const std::string& source, const std::string& file) {
    std::vector<std::uint8_t> image;
    // A source with any diagnostic passes here; refused sources only have to bind without
    // crashing.
    if (!TryBind(source, image, file).empty()) return;
    ASSERT_EQ(viewer::CheckImage(image.data(), image.size()), "") << source;
    std::string dumped, error;
    ASSERT_TRUE(DumpSource(image.data(), image.size(), dumped, error)) << error;
    std::vector<std::uint8_t> again;
    const auto errors = TryBind(dumped, again, file);
    // The streamed message is evaluated only when the assertion fails, that is when errors holds
    // at least one entry, so errors[0] exists there.
    ASSERT_TRUE(errors.empty()) << FormatDiagnostic(errors[0]) << "\n" << dumped;
    // The images must match byte for byte: binding the dump must give back exactly the image it
    // came from.
    ASSERT_TRUE(again == image) << source << "\n--- dumped as ---\n" << dumped;
}

// Pieces that the parser treats specially, and some it must refuse.
const std::string kPieces[] = {
    "{",
    "}",
    "{{",
    "{b}",
    "{/i}",
    "{u}",
    "{page}",
    "{ff}",
    "{x00}",
    "{x0d}",
    "{x09}",
    "{xfe}",
    "\u20AC",
    "\u6771",
    "{3*",
    "{3*x}",
    "{300*=}",
    "{14/1}",
    "{99/0}",
    "@",
    "@@",
    "@#",
    "@block ",
    "@section S\n",
    "@title T\n",
    "@info I\n",
    "@titlepage P\n",
    "@margin 3\n",
    "@phrases off\n",
    "@output none\n",
    "@ansi x.ans\n",
    "\t",
    "\f",
    "\r",
    "\n",
    "~",
    "☺",
    "♪",
    "←",
    "╔═╗",
    "é",
    "\xff",
    "\xe2\x82",
    "[X :A]",
    "[X",
    "-C-",
    " the ",
    "tion",
    "\x1b",
    std::string(260, 'w'),
};

std::string Mutate(std::string source, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
        // Positions run from 0 to size inclusive, so an edit can land at the very end.
        const std::size_t at = source.empty() ? 0 : random() % (source.size() + 1);
        switch (random() % 4) {
            case 0:
                source.insert(at, kPieces[random() % std::size(kPieces)]);
                break;
            case 1:
                // Erases up to 7 bytes; at the end of the source nothing is removed.
                source.erase(at, random() % 8);
                break;
            case 2:
                // There is no byte at position size, so the overwrite is skipped there.
                if (at < source.size()) source[at] = static_cast<char>(random());
                break;
            default: {  // a line of the source again, elsewhere
                // Example: in "ab\ncd\n" with at 4, rfind gives 2, so start is 3 and end is 5, and
                // "cd\n" is copied; with at 2 the newline itself is found, so the same line is
                // copied.
                const std::size_t from = source.rfind('\n', at);
                const std::size_t start = from == std::string::npos ? 0 : from + 1;
                const std::size_t end = source.find('\n', start);
                source.insert(
                    random() % (source.size() + 1),
                    source.substr(start, end == std::string::npos ? end : end - start + 1));
            }
        }
    }
    return source;
}

TEST(SourceFuzz, RandomSourcesNeverCrashAndAcceptedOnesRoundTrip) {
    // The fixed seed gives the same sources on every run, so a failure repeats.
    std::mt19937 random(2024);
    for (int i = 0; i < 3000; ++i) {
        std::string source;
        // Between 0 and 29 pieces, so the empty source is tried too.
        const int pieces = static_cast<int>(random() % 30);
        for (int k = 0; k < pieces; ++k) {
            // About half the pieces come from kPieces; the others are runs of 1 to 6 copies of one
            // character from "abc xyz", whose index stops at 6 and never reaches the terminating
            // nul.
            source += random() % 2 ? kPieces[random() % std::size(kPieces)]
                                   : std::string(1 + random() % 6, "abc xyz"[random() % 7]);
        }
        CheckAcceptedSource(source, "m.txt");
    }
}

TEST(SourceFuzz, MutatedGuidesNeverCrashAndAcceptedOnesRoundTrip) {
    const std::string guide = ReadText(kGuide);
    ASSERT_FALSE(guide.empty());
    std::mt19937 random(77);
    // Each mutation starts again from the unaltered guide.
    for (int i = 0; i < 100; ++i) CheckAcceptedSource(Mutate(guide, random), kGuide);
}

TEST(BuiltInGuide, BindsAndRoundTrips) {
    std::vector<std::uint8_t> image;
    const auto errors = TryBind(ReadText(kGuide), image, kGuide);
    // Unlike fuzzed sources, the guide must bind with no error at all.
    ASSERT_TRUE(errors.empty()) << FormatDiagnostic(errors[0]);
    CheckAcceptedSource(ReadText(kGuide), kGuide);
    const viewer::ManuscriptImage m(image.data());
    EXPECT_GE(m.sectionCount(), 2);
    EXPECT_GE(m.titlePageCount(), 1);
    EXPECT_GE(m.infoCount(), 1);
}

}  // namespace
}  // namespace tome::writer
