/*
 * Tests the viewer's line decoder, block-run reader, line walker, column counter, margin text and
 * phrase table. Most tests are tables: each row pairs a coded line with the text, flags, walk
 * items, run fields or width expected. Some rows are built into a small image by ImageBuilder, and
 * others are raw bytes ending in the 13 end byte. Each case in the table tests is wrapped in
 * SCOPED_TRACE, so a failure names its row.
 */
#include "viewer/line_decode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "support/coded_bytes.h"
#include "support/image_builder.h"
#include "viewer/phrase_table.h"

namespace tome::viewer {
namespace {

using testing::Coded;
using testing::ImageBuilder;

// One LineText case: phrases turns phrase coding on in the built image, keepCodes goes to
// LineText, and block and withAttrs are the decoder flags expected after the call.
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

// The expected texts trace the block escapes: a 0 0 pair followed by the digit 1, 2, 3, 4 or 5
// stands for 9, 10, 13, 26 or 27. The digits 0 and 9 give 0, so that run shows nothing. A single 0
// before a non-0 byte is taken as it stands.
std::vector<DecodeCase> DecodeCases() {
    // In these rows code 127 decodes to phrase 0 and code 254 to phrase 127. With 254 characters
    // already out, only the first character of phrase 127 fits under the 255 cut.
    const std::string first(Phrase(0)), last(Phrase(127));
    const auto C = Coded;
    // clang-format off
    return {
        {"plain text", "Hello, world", true, false, "Hello, world", false, false},
        {"highlights dropped", C("a{6}b{5} {16}i{17} {3}u{4}"), true, false, "ab i u", false, false},
        {"highlights kept", C("a{6}b{5} {16}i{17} {3}u{4}"), true, true,
         C("a{6}b{5} {16}i{17} {3}u{4}"), false, false},
        {"tabs are eight blanks anywhere", "\tab\tc", true, false,
         Repeat(' ', 8) + "ab" + Repeat(' ', 8) + "c", false, false},
        {"tilde, form feed and prefixes kept", C("-C-x~y{12}[X z]"), true, false,
         C("-C-x~y{12}[X z]"), false, false},
        {"phrase codes", C("{127}a{254}"), true, false, first + "a" + last, false, false},
        {"raw line shows line-drawing characters", C("{1}{218}{196}{191}{127}"), true, false,
         C("{218}{196}{191}{127}"), false, false},
        {"no phrase coding: marker and high bytes are characters", C("{1}{128}{254}a"), false,
         false, C("{1}{128}{254}a"), false, false},
        {"empty line", "", true, false, "", false, false},
        {"block line without attributes", C("{0}A{3}{5}{2}"), true, false, "AAA  ", true, false},
        {"block line with attributes", C("{27}{31}X{2}{112}{219}{3}"), true, false,
         C("XX{219}{219}{219}"), true, true},
        {"block line ignores phrase and raw meaning", C("{0}{1}{2}{177}{1}"), true, false,
         C("  {177}"), true, false},
        {"escaped 13 as character and count", C("{0}{0}{0}3{1}A{0}{0}3"), true, false,
         " " + Repeat('A', 13), true, false},
        {"escape digits", C("{0}a{0}{0}1b{0}{0}2c{0}{0}4d{0}{0}5"), true, false,
         Repeat('a', 9) + Repeat('b', 10) + Repeat('c', 26) + Repeat('d', 27), true, false},
        {"0 0 \"0\" and other digits mean 0", C("{0}{0}{0}0{2}e{0}{0}9f{1}"), true, false, "  f",
         true, false},
        {"a single 0 is literal", C("{0}{0}{2}g{0}h{1}"), true, false, "  h", true, false},
        {"run cut after its character", C("{0}A"), true, false, "", true, false},
        {"run cut inside an escape", C("{27}{7}A{0}{0}"), true, false, "", true, true},
        {"cut to 255 characters", Repeat('a', 300), true, false, Repeat('a', 255), false, false},
        {"tab across the cut", Repeat('a', 250) + "\tb", true, false,
         Repeat('a', 250) + Repeat(' ', 5), false, false},
        {"phrase across the cut", Repeat('a', 254) + C("{254}"), true, false,
         Repeat('a', 254) + last.substr(0, 1), false, false},
        {"codes count toward the cut", Repeat(6, 254) + "xyz", true, true,
         Repeat(6, 254) + "x", false, false},
        {"block runs cut to 255", C("{0}x{200}y{200}"), true, false,
         Repeat('x', 200) + Repeat('y', 55), true, false},
    };
    // clang-format on
}

TEST(LineText, DecodesEachKindOfLine) {
    for (const DecodeCase& c : DecodeCases()) {
        SCOPED_TRACE(c.name);
        // The line under test stands between two others, so reading past its
        // end byte would show in the result.
        auto bytes = ImageBuilder()
                         .Line("before")
                         .Line(c.coded)
                         .Line(Coded("{5}{5}{5}"))
                         .Phrases(c.phrases)
                         .Build();
        ManuscriptImage image(bytes.data());
        LineDecoder decoder(image);
        EXPECT_EQ(decoder.LineText(2, c.keepCodes), c.text);
        // The flags are read after the call, so they describe the line just decoded.
        EXPECT_EQ(decoder.LineIsBlock, c.block);
        EXPECT_EQ(decoder.BlockHasAttrs, c.withAttrs);
    }
}

TEST(LineText, OutsideTheManuscriptIsEmptyAndKeepsTheFlags) {
    auto bytes = ImageBuilder().Line(Coded("{27}{7}A{1}")).Line("text").Build();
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
    auto bytes = ImageBuilder().Line(Repeat('a', 255)).Line(Coded("{0}b{16}")).Line("c").Build();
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

// next is the index ReadBlockRun returns, just after the run's last byte. cut marks a run stopped
// by the 13 end byte before it was whole.
struct RunCase {
    const char* name;
    std::string bytes;  // a run and what follows it, up to a 13
    bool withAttrs;
    BlockRun run;
    std::size_t next;
};

TEST(ReadBlockRun, ReadsPlainEscapedAndCutRuns) {
    // clang-format off
    const RunCase cases[] = {
        {"plain", Coded("A{5}{13}"), false, {0, 'A', 5, false}, 2},
        {"with attribute", Coded("{30}A{5}{13}"), true, {30, 'A', 5, false}, 3},
        {"every byte escaped", Coded("{0}{0}5{0}{0}3{0}{0}2{13}"), true, {27, 13, 10, false}, 9},
        {"single 0 then 0 0 digit", Coded("{0}{1}{0}{0}4{13}"), true, {0, 1, 26, false}, 5},
        {"line end before the count", Coded("A{13}"), false, {0, 'A', 0, true}, 1},
        {"line end as escape digit", Coded("{7}A{0}{0}{13}"), true, {7, 'A', 0, true}, 4},
        {"line end right away", Coded("{13}"), true, {0, 0, 0, true}, 0},
    };
    // clang-format on
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* stream = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        BlockRun run;
        // Example, the "with attribute" row: attribute 30, character A and count 5 are read from
        // index 0, and the call returns 3. The "line end right away" row returns 0 with cut set.
        EXPECT_EQ(ReadBlockRun(stream, 0, c.withAttrs, run), c.next);
        EXPECT_EQ(run.attr, c.run.attr);
        EXPECT_EQ(run.ch, c.run.ch);
        EXPECT_EQ(run.count, c.run.count);
        EXPECT_EQ(run.cut, c.run.cut);
    }
}

// The walk as a string: one letter per item (c char, p phrase, + highlight
// on, - off, t tab, ~ page break, f form feed, r run), upper case inside the
// hidden prefix.
std::string Items(const std::string& line, bool phrases) {
    std::string out;
    for (LineWalk walk(reinterpret_cast<const std::uint8_t*>(line.data()), phrases);
         !walk.AtEnd();) {
        const LineItem item = walk.Next();
        // The letters are indexed by the item kind's value, so their order must follow ItemKind's
        // enumerators.
        static constexpr char kLetters[] = "cp+-t~fr";
        const char letter = kLetters[static_cast<int>(item.kind)];
        out += item.hidden ? static_cast<char>(std::toupper(letter)) : letter;
    }
    return out;
}

// The rows show that a leading 1 makes a line raw. A raw line takes 127 as a character but still
// reads 6 as a highlight. A prefix counts only at the line's opening. A first byte of 0 or 27
// makes the line a block line: 0 gives runs without attributes, 27 gives runs with them.
TEST(LineWalk, YieldsTheLineInOrder) {
    struct {
        std::string line;  // with its end byte
        bool phrases;
        std::string items;
        LinePrefix prefix;
        bool raw, block;
    } cases[] = {
        {Coded("a{9}{127}{3}b{4}~{12}{13}"), true, "ctp+c-~f", LinePrefix::kNone, false, false},
        {Coded("a{127}{13}"), false, "cc", LinePrefix::kNone, false, false},
        {Coded("{1}{127}{6}{13}"), true, "c+", LinePrefix::kNone, true, false},
        {Coded("-C-ab{13}"), true, "CCCcc", LinePrefix::kScreenOnly, false, false},
        {Coded("{1}-C-a{13}"), true, "CCCc", LinePrefix::kScreenOnly, true, false},
        {Coded("[X{6}p]a]{13}"), true, "CC+CCcc", LinePrefix::kProgramLink, false, false},
        {Coded("[Xno end{13}"), true, "CCCCCCCC", LinePrefix::kProgramLink, false, false},
        // Only where the line opens with a prefix is it one.
        {Coded("{6}-C-{13}"), true, "+ccc", LinePrefix::kNone, false, false},
        {Coded("[x]{13}"), true, "ccc", LinePrefix::kNone, false, false},
        {Coded("{0}a{5}b{2}{13}"), true, "rr", LinePrefix::kNone, false, true},
        {Coded("{27}{1}a{3}{13}"), true, "r", LinePrefix::kNone, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Items(c.line, c.phrases), c.items);
        const LineWalk walk(reinterpret_cast<const std::uint8_t*>(c.line.data()), c.phrases);
        EXPECT_EQ(walk.Prefix(), c.prefix);
        EXPECT_EQ(walk.IsRaw(), c.raw);
        EXPECT_EQ(walk.IsBlock(), c.block);
    }
}

TEST(LineWalk, ItemsCarryTheirBytesPhrasesAndRuns) {
    // The first run of this block line is attribute 1, character a, count 3.
    const std::string line = Coded("{27}{1}a{3}b{1}{13}");
    LineWalk block(reinterpret_cast<const std::uint8_t*>(line.data()), true);
    EXPECT_TRUE(block.BlockHasAttrs());
    const BlockRun run = block.Next().run;
    EXPECT_EQ(run.attr, 1);
    EXPECT_EQ(run.ch, 'a');
    EXPECT_EQ(run.count, 3);

    // 128 decodes to phrase 1, and 16 comes back as highlight on carrying its own byte. After
    // those three items the walk stands on the 13 and is at its end.
    const std::string text = Coded("x{128}{16}{13}");
    LineWalk walk(reinterpret_cast<const std::uint8_t*>(text.data()), true);
    EXPECT_EQ(walk.Next().byte, 'x');
    EXPECT_EQ(walk.Next().phrase, Phrase(1));
    const LineItem code = walk.Next();
    EXPECT_EQ(code.kind, ItemKind::kHighlightOn);
    EXPECT_EQ(code.byte, 16);
    EXPECT_TRUE(walk.AtEnd());
}

// The rows show how columns are counted. The margin is added for text lines ("abc" with margin 4
// gives 7) but not for block lines (runs of 5 and 7 with margin 9 give 12). A tab counts 8 columns
// and the tilde 1, while highlights and the form feed count none. A raw line with phrase coding
// counts 127 and 254 as one column each, giving 2 plus the margin, 4. With phrase coding off, the
// leading 1 also counts, giving 5.
TEST(LineWidth, CountsColumnsAsTheScreenShowsThem) {
    struct {
        std::string line;  // with its end byte
        bool phrases;
        int margin, width;
    } cases[] = {
        {Coded("abc{13}"), true, 4, 7},
        {Coded("{9}a{6}b{5}~{12}{13}"), true, 0, 11},
        {Coded("{127}{254}{13}"), true, 0, int(Phrase(0).size() + Phrase(127).size())},
        {Coded("{1}{127}{254}{13}"), true, 2, 4},
        {Coded("{1}{127}{254}{13}"), false, 2, 5},
        {Coded("{0}a{5}{0}{0}3{7}{13}"), true, 9, 12},
        {Coded("{27}{1}a{255}{1}b{1}{13}"), true, 9, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(
            LineWidth(reinterpret_cast<const std::uint8_t*>(c.line.data()), c.phrases, c.margin),
            c.width);
    }
}

TEST(MarginText, IsLeftMarginSpaces) {
    // Margins 0, 1 and 79 cover no margin, the smallest and the largest the image check allows.
    for (int margin : {0, 1, 79}) {
        auto bytes = ImageBuilder().Margin(static_cast<std::uint8_t>(margin)).Build();
        ManuscriptImage image(bytes.data());
        LineDecoder decoder(image);
        decoder.MakeMarginText();
        EXPECT_EQ(decoder.marginText, Repeat(' ', margin));
    }
}

// Every entry must be something a text line can hold and the writer can
// code: 2 to 6 characters, none of them a control, highlight or line code,
// the tilde or a byte that reads as a phrase code; no entry twice.
TEST(PhraseTable, EntriesFitAnyTextLine) {
    // seen holds views into the table, so insert fails on a repeated entry's content.
    std::set<std::string_view> seen;
    for (int k = 0; k < kPhraseCount; ++k) {
        const std::string_view phrase = Phrase(k);
        SCOPED_TRACE(std::string(phrase));
        EXPECT_GE(phrase.size(), 2u);
        EXPECT_LE(phrase.size(), 6u);
        // Each character must lie from the blank up to below the page-break code.
        for (char c : phrase) EXPECT_TRUE(c >= ' ' && c < static_cast<char>(kPageBreak));
        EXPECT_TRUE(seen.insert(phrase).second);
    }
}

}  // namespace
}  // namespace tome::viewer
