#include "viewer/line_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/image_builder.h"
#include "viewer/phrase_table.h"

namespace tome::viewer {
namespace {

using namespace std::string_literals;
using testing::ImageBuilder;

struct DecodeCase {
    const char* name;
    std::string coded;  // without the end byte
    bool phrases;
    bool keepCodes;
    std::string text;
    bool block, withAttrs;
};

std::string Repeat(char c, int n) {
    return std::string(n, c);
}

std::vector<DecodeCase> DecodeCases() {
    const std::string first = std::string(Phrase(0)), last = std::string(Phrase(127));
    return {
        {"plain text", "Hello, world", true, false, "Hello, world", false, false},
        {"highlights dropped",
         "a\x06"
         "b\x05 \x10i\x11 \x03u\x04",
         true, false, "ab i u", false, false},
        {"highlights kept",
         "a\x06"
         "b\x05 \x10i\x11 \x03u\x04",
         true, true,
         "a\x06"
         "b\x05 \x10i\x11 \x03u\x04",
         false, false},
        {"tabs are eight blanks anywhere", "\tab\tc", true, false,
         Repeat(' ', 8) + "ab" + Repeat(' ', 8) + "c", false, false},
        {"tilde, form feed and prefixes kept", "-C-x~y\x0c[X z]", true, false, "-C-x~y\x0c[X z]",
         false, false},
        {"phrase codes",
         "\x7f"
         "a\xfe",
         true, false, first + "a" + last, false, false},
        {"raw line shows line-drawing characters", "\x01\xda\xc4\xbf\x7f", true, false,
         "\xda\xc4\xbf\x7f", false, false},
        {"no phrase coding: marker and high bytes are characters",
         "\x01\x80\xfe"
         "a",
         false, false,
         "\x01\x80\xfe"
         "a",
         false, false},
        {"empty line", "", true, false, "", false, false},
        {"block line without attributes", "\0A\x03\x05\x02"s, true, false, "AAA  ", true, false},
        {"block line with attributes", "\x1b\x1fX\x02\x70\xdb\x03", true, false, "XX\xdb\xdb\xdb",
         true, true},
        {"block line ignores phrase and raw meaning", "\0\x01\x02\xb1\x01"s, true, false, "  \xb1",
         true, false},
        {"escaped 13 as character and count",
         "\0\0\0"
         "3\x01"
         "A\0\0"
         "3"s,
         true, false, " " + Repeat('A', 13), true, false},
        {"escape digits",
         "\0a\0\0"
         "1b\0\0"
         "2c\0\0"
         "4d\0\0"
         "5"s,
         true, false, Repeat('a', 9) + Repeat('b', 10) + Repeat('c', 26) + Repeat('d', 27), true,
         false},
        {"0 0 \"0\" and other digits mean 0",
         "\0\0\0"
         "0\x02"
         "e\0\0"
         "9f\x01"s,
         true, false, "  f", true, false},
        {"a single 0 is literal", "\0\0\x02g\0h\x01"s, true, false, "  h", true, false},
        {"run cut after its character", "\0A"s, true, false, "", true, false},
        {"run cut inside an escape",
         "\x1b\x07"
         "A\0\0"s,
         true, false, "", true, true},
        {"cut to 255 characters", Repeat('a', 300), true, false, Repeat('a', 255), false, false},
        {"tab across the cut", Repeat('a', 250) + "\tb", true, false,
         Repeat('a', 250) + Repeat(' ', 5), false, false},
        {"phrase across the cut", Repeat('a', 254) + "\xfe", true, false,
         Repeat('a', 254) + last.substr(0, 1), false, false},
        {"codes count toward the cut", Repeat('\x06', 254) + "xyz", true, true,
         Repeat('\x06', 254) + "x", false, false},
        {"block runs cut to 255", "\0x\xc8y\xc8"s, true, false, Repeat('x', 200) + Repeat('y', 55),
         true, false},
    };
}

TEST(LineText, DecodesEachKindOfLine) {
    for (const DecodeCase& c : DecodeCases()) {
        SCOPED_TRACE(c.name);
        // The line under test stands between two others, so reading past its
        // end byte would show in the result.
        const auto bytes = ImageBuilder()
                               .Line("before")
                               .Line(c.coded)
                               .Line("\x05\x05\x05")
                               .Phrases(c.phrases)
                               .Build();
        ManuscriptImage image(const_cast<std::uint8_t*>(bytes.data()));
        LineDecoder decoder(image);
        EXPECT_EQ(decoder.LineText(2, c.keepCodes), c.text);
        EXPECT_EQ(decoder.LineIsBlock, c.block);
        EXPECT_EQ(decoder.BlockHasAttrs, c.withAttrs);
    }
}

TEST(LineText, OutsideTheManuscriptIsEmptyAndKeepsTheFlags) {
    auto bytes = ImageBuilder()
                     .Line(
                         "\x1b\x07"
                         "A\x01")
                     .Line("text")
                     .Build();
    ManuscriptImage image(bytes.data());
    LineDecoder decoder(image);
    decoder.LineText(1, false);
    for (int n : {3, 0, 65535}) {
        EXPECT_EQ(decoder.LineText(n, true), "");
        EXPECT_TRUE(decoder.LineIsBlock);
        EXPECT_TRUE(decoder.BlockHasAttrs);
    }
    decoder.ClearLineKind();
    EXPECT_FALSE(decoder.LineIsBlock);
    EXPECT_FALSE(decoder.BlockHasAttrs);
    EXPECT_EQ(decoder.LineText(2, false), "text");
}

TEST(LineText, ReusesTheCallersStorage) {
    auto bytes = ImageBuilder().Line(Repeat('a', 255)).Line("\0b\x10"s).Line("c").Build();
    ManuscriptImage image(bytes.data());
    LineDecoder decoder(image);
    std::string text;
    decoder.LineText(1, false, text);
    const char* storage = text.data();
    for (int n : {2, 3, 1, 4}) {
        decoder.LineText(n, false, text);
        EXPECT_EQ(text.data(), storage);
    }
    EXPECT_EQ(text, "");
}

struct RunCase {
    const char* name;
    std::string bytes;  // a run and what follows it, up to a 13
    bool withAttrs;
    BlockRun run;
    std::size_t next;
};

TEST(ReadBlockRun, ReadsPlainEscapedAndCutRuns) {
    const RunCase cases[] = {
        {"plain", "A\x05\r", false, {0, 'A', 5, false}, 2},
        {"with attribute",
         "\x1e"
         "A\x05\r",
         true,
         {0x1e, 'A', 5, false},
         3},
        {"every byte escaped",
         "\0\0"
         "5\0\0"
         "3\0\0"
         "2\r"s,
         true,
         {27, 13, 10, false},
         9},
        {"single 0 then 0 0 digit",
         "\0\x01\0\0"
         "4\r"s,
         true,
         {0, 1, 26, false},
         5},
        {"line end before the count", "A\r", false, {0, 'A', 0, true}, 1},
        {"line end as escape digit",
         "\x07"
         "A\0\0\r"s,
         true,
         {7, 'A', 0, true},
         4},
        {"line end right away", "\r", true, {0, 0, 0, true}, 0},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* stream = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        BlockRun run;
        EXPECT_EQ(ReadBlockRun(stream, 0, c.withAttrs, run), c.next);
        EXPECT_EQ(run.attr, c.run.attr);
        EXPECT_EQ(run.ch, c.run.ch);
        EXPECT_EQ(run.count, c.run.count);
        EXPECT_EQ(run.cut, c.run.cut);
    }
}

TEST(LineWidth, CountsColumnsAsTheScreenShowsThem) {
    struct {
        std::string line;  // with its end byte
        bool phrases;
        int margin, width;
    } cases[] = {
        {"abc\r", true, 4, 7},
        {"\ta\x06"
         "b\x05~\x0c\r",
         true, 0, 11},
        {"\x7f\xfe\r", true, 0, static_cast<int>(Phrase(0).size() + Phrase(127).size())},
        {"\x01\x7f\xfe\r", true, 2, 4},
        {"\x01\x7f\xfe\r", false, 2, 5},
        {"\0a\x05\0\0"
         "3\x07\r"s,
         true, 9, 12},
        {"\x1b\x01"
         "a\xff\x01"
         "b\x01\r",
         true, 9, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(
            LineWidth(reinterpret_cast<const std::uint8_t*>(c.line.data()), c.phrases, c.margin),
            c.width);
    }
}

TEST(MarginText, IsLeftMarginSpaces) {
    for (int margin : {0, 1, 79}) {
        auto bytes = ImageBuilder().Margin(static_cast<std::uint8_t>(margin)).Build();
        ManuscriptImage image(bytes.data());
        LineDecoder decoder(image);
        decoder.MakeMarginText();
        EXPECT_EQ(decoder.marginText, Repeat(' ', margin));
    }
}

}  // namespace
}  // namespace tome::viewer
