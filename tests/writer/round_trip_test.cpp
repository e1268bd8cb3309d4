// Source → image → LineText gives back the source's text.
#include <gtest/gtest.h>

#include "viewer/image.h"
#include "viewer/image_check.h"
#include "viewer/line_decode.h"
#include "writer_helpers.h"

namespace tome::writer {
namespace {

using testing::MustBind;
using viewer::LineDecoder;
using viewer::ManuscriptImage;

// One line's round trip: the settings directives go in front, the line is bound alone, and its
// LineText, with or without highlight codes, must equal text byte for byte.
struct RoundTrip {
    const char* name;
    std::string settings;  // directives in front of the line
    std::string line;      // one source line
    bool keep_codes;
    std::string text;  // LineText of the line, code page 437
};

// Builds the long lines that reach the width limit of 255 columns exactly or pass it.
std::string Repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

// Worked widths: 31 tabs at stops of eight fill 248 columns, and 7 letters bring the line to 255.
// With codes kept, the bold switch takes one of the 255, so 254 x's stay. Two page-break tildes
// leave 253 z's. A margin of 10 leaves 245 columns for text.
const RoundTrip kRoundTrips[] = {
    {"highlights kept", "", "a {b}bold{/b}, {i}it{/i} {u}un{/u}", true,
     "a \x06"
     "bold\x05, \x10it\x11 \x03un\x04"},
    {"highlights dropped", "", "a {b}bold{/b}, {i}it{/i} {u}un{/u}", false, "a bold, it un"},
    {"tabs to the stops of eight columns", "", "\tx\ty", false, "        x       y"},
    {"page breaks", "", "{page}Chapter {page}two", false, "~Chapter ~two"},
    {"a page break takes no column before a tab", "", "ab{page}\tc", false, "ab~      c"},
    {"a tilde shown takes its column before a tab", "", "ab~\tc", false, "ab~     c"},
    {"form feeds", "", "{ff}a\fb", false,
     "\x0c"
     "a\x0c"
     "b"},
    {"phrases", "", "The section of the file is in the directory, and the options.", false,
     "The section of the file is in the directory, and the options."},
    {"raw line", "", "╔═╗ café ½", false, "\xc9\xcd\xbb caf\x82 \xab"},
    {"first character 1, phrases on", "", "☺ smile the", false, "\x01 smile the"},
    {"first character 1, phrases off", "@phrases off\n", "☺ smile ≈ the", false,
     "\x01 smile \xf7 the"},
    {"escapes", "", "@@{{x}} }{x00}{xff}", false, std::string("@{x}} }\0\xff", 9)},
    {"line prefixes stay", "", "-C-[X :DATE] now", true, "-C-[X :DATE] now"},
    {"block line", "", "@block {14/1}A{3*♪}{x00}{12/0}B", false, "A    B"},
    {"cut at 255, codes kept", "", "{b}" + Repeat('x', 255) + "{/b}", true,
     "\x06" + Repeat('x', 254)},
    {"255 columns, codes dropped", "", "{b}" + Repeat('x', 255) + "{/b}", false, Repeat('x', 255)},
    {"cut at 255, tildes", "", "{page}{page}" + Repeat('z', 255), false, "~~" + Repeat('z', 253)},
    {"margin counts into the width", "@margin 10\n", Repeat('y', 245), false, Repeat('y', 245)},
    {"tab widths", "", Repeat('\t', 31) + Repeat('w', 7), false, Repeat(' ', 248) + Repeat('w', 7)},
};

// Each entry of kRoundTrips becomes its own test through ValuesIn.
class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

// Checking the image as well catches a bind whose LineText comes out right while its layout breaks
// a rule of the check.
TEST_P(RoundTripTest, LineTextGivesTheSourceText) {
    const RoundTrip& c = GetParam();
    std::string failure;
    std::vector<std::uint8_t> bytes = MustBind(c.settings + c.line + "\n", failure);
    ASSERT_EQ(failure, "");
    const ManuscriptImage image(bytes.data());
    LineDecoder decoder(image);
    ASSERT_EQ(image.lineCount(), 1);
    EXPECT_EQ(decoder.LineText(1, c.keep_codes), c.text);
    EXPECT_EQ(viewer::CheckImage(bytes.data(), bytes.size()), "");
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
// For example, "first character 1, phrases on" becomes "first_character_1__phrases_on".
INSTANTIATE_TEST_SUITE_P(Lines, RoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) {
                             std::string name;
                             for (char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The bytes of line 1 in the stream, line end included.
std::string StreamLine(const std::vector<std::uint8_t>& bytes) {
    const ManuscriptImage image(const_cast<std::uint8_t*>(bytes.data()));
    // The line's offset counts from the start of the stream, not from the start of the image.
    const std::uint8_t* line = image.stream() + image.lineOffsets(1);
    std::string coded;
    // The empty check comes first because back() on an empty string is undefined; the loop stops
    // after the '\r', so the result keeps its line end.
    for (std::size_t i = 0; coded.empty() || coded.back() != '\r'; ++i)
        coded += static_cast<char>(line[i]);
    return coded;
}

// Each case gives the exact stream bytes of a block line, then decodes them with ReadBlockRun to
// show that the reader gets back the runs that were meant.
TEST(BlockLineCoding, EscapesExactlyWhereTheReaderNeedsThem) {
    struct Case {
        const char* source;
        std::string stream;
        std::vector<viewer::BlockRun> runs;  // as ReadBlockRun gives them back
    };
    // Strings with embedded zeros are built with an explicit length, because a zero would
    // otherwise end the literal early.
    const Case cases[] = {
        // 13 as attribute, character and count: each escaped as 0 0 "3".
        {"@block {13/0}{13*♪}",
         std::string("\x1b\0\0"
                     "3\0\0"
                     "3\0\0"
                     "3\r",
                     11),
         {{13, 13, 13}}},
        // A 0 followed by a 0 is escaped as 0 0 "0"; the second 0 stands alone.
        {"@block {0/0}{5*x00}",
         std::string("\x1b\0\0"
                     "0\0\x05\r",
                     7),
         {{0, 0, 5}}},
        // A single 0 followed by anything else is a literal 0.
        {"@block {x00}A",
         std::string("\0\0\x01"
                     "A\x01\r",
                     6),
         {{0, 0, 1}, {0, 'A', 1}}},
        {"@block {x00}{x00}", std::string("\0\0\x02\r", 4), {{0, 0, 2}}},
        // A 0 in front of an escaped 13 must be escaped too.
        {"@block {13*x00}",
         std::string("\0\0\0"
                     "0\0\0"
                     "3\r",
                     8),
         {{0, 0, 13}}},
        // Equal neighbours join into one run; the tilde is a character here.
        {"@block ~~{2*~}ab",
         std::string("\0~\x04"
                     "a\x01"
                     "b\x01\r",
                     8),
         {{0, '~', 4}, {0, 'a', 1}, {0, 'b', 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::string failure;
        std::vector<std::uint8_t> bytes = MustBind(std::string(c.source) + "\n", failure);
        ASSERT_EQ(failure, "");
        const std::string coded = StreamLine(bytes);
        EXPECT_EQ(coded, c.stream);
        EXPECT_EQ(viewer::CheckImage(bytes.data(), bytes.size()), "");

        const auto* stream = reinterpret_cast<const std::uint8_t*>(coded.data());
        // The line's first byte tells whether the runs carry an attribute byte; it differs between
        // the first case and the rest.
        const bool with_attrs = stream[0] == viewer::kBlockWithAttrs;
        std::vector<viewer::BlockRun> runs;
        // ReadBlockRun returns the position after the run it read, so the walk goes from run to
        // run until it reaches the line end.
        for (std::size_t p = 1; stream[p] != viewer::kLineEnd;) {
            viewer::BlockRun run;
            p = viewer::ReadBlockRun(stream, p, with_attrs, run);
            // Runs without attributes are compared as attribute 0, whatever ReadBlockRun leaves in
            // that field.
            if (!with_attrs) run.attr = 0;
            runs.push_back(run);
        }
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].attr, c.runs[i].attr) << "run " << i;
            EXPECT_EQ(runs[i].ch, c.runs[i].ch) << "run " << i;
            EXPECT_EQ(runs[i].count, c.runs[i].count) << "run " << i;
            // Every case is far below the width limit, so no run may come back marked as cut.
            EXPECT_FALSE(runs[i].cut) << "run " << i;
        }
    }
}

// A text line is marked raw by a leading '\x01'. Box characters force the mark, and so does a
// smiley at the start, whose code page 437 byte would read as the mark. A smiley in mid-line does
// not.
TEST(TextLineCoding, MarksRawOnlyWhereCharactersNeedIt) {
    struct Case {
        const char* source;
        bool raw;
    };
    const Case cases[] = {
        {"plain words of the text", false},
        {"╔═╗ box", true},
        {"☺ first", true},
        {"mid ☺ line", false},
        {"{xff} is 255, not a phrase code", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::string failure;
        const std::string coded = StreamLine(MustBind(std::string(c.source) + "\n", failure));
        ASSERT_EQ(failure, "");
        EXPECT_EQ(coded[0] == '\x01', c.raw);
    }
}

// One bind sets every header directive, so one check covers all the header fields against the
// slots that stay unused.
TEST(ImageLayout, HeaderFieldsAndUnusedSlots) {
    std::string failure;
    std::vector<std::uint8_t> bytes = MustBind(
        "@title Doc\n@titlepage One\n@info I\n@margin 3\n@colours 12\n@menu 57\n@output print\n"
        "front\n@section A\na\n@section B\nb\n",
        failure);
    ASSERT_EQ(failure, "");
    const ManuscriptImage image(bytes.data());
    EXPECT_EQ(bytes[viewer::offset::kFormat], 1);
    EXPECT_EQ(image.docTitle(), "Doc");
    EXPECT_EQ(image.titlePageCount(), 1);
    EXPECT_EQ(image.titlePageLines(1), "One");
    EXPECT_EQ(image.infoCount(), 1);
    EXPECT_EQ(image.leftMargin(), 3);
    EXPECT_EQ(image.colourScheme(), 12);
    EXPECT_EQ(image.MenuStyle(), 57);
    EXPECT_EQ(image.outputPermission(), viewer::kPermitPrint);
    EXPECT_EQ(image.lineCount(), 3);
    EXPECT_EQ(bytes[viewer::offset::kLineCountCopy], 3);
    EXPECT_EQ(image.sectionCount(), 2);
    EXPECT_EQ(image.sectionStartCount(), 2);
    EXPECT_EQ(image.sectionStarts(1), 2);
    EXPECT_EQ(image.sectionStarts(2), 3);
    EXPECT_EQ(image.sectionTitles(2), "B");
    EXPECT_EQ(image.phraseCoding(), 1);
    // Slot tails and slots beyond the counts hold 73; the stream ends in spaces.
    EXPECT_EQ(bytes[viewer::offset::kDocTitle + 4], viewer::kUnusedFill);
    EXPECT_EQ(bytes[viewer::offset::kTitlePageLines + 41], viewer::kUnusedFill);
    EXPECT_EQ(bytes[viewer::offset::kSectionTitles + 2 * 41], viewer::kUnusedFill);
    // With two-byte entries, 2 * 3 is the first line offset past the three lines, and 2 * 2 is the
    // first section start past the two sections. Section titles are 41 bytes a slot, so 2 * 41
    // opens the unused third slot.
    EXPECT_EQ(bytes[viewer::offset::kLineOffsets + 2 * 3], viewer::kUnusedFill);
    EXPECT_EQ(bytes[viewer::offset::kSectionStarts + 2 * 2], viewer::kUnusedFill);
    EXPECT_EQ(bytes[viewer::offset::kInfoLines + 59], viewer::kUnusedFill);
    // Every byte from the reserved area up to the line count field must be zero.
    for (std::size_t i = viewer::offset::kReserved; i < viewer::offset::kLineCount; ++i)
        EXPECT_EQ(bytes[i], 0);
    EXPECT_EQ(bytes.back(), ' ');
    // The check runs last, after the layout has been read byte by byte, so a failure here points
    // to a rule that the field checks above do not cover.
    EXPECT_EQ(viewer::CheckImage(bytes.data(), bytes.size()), "");
}

}  // namespace
}  // namespace tome::writer
