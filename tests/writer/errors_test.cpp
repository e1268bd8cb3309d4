// Every limit of the format and every syntax error is reported at its place,
// and naming the limit.
#include <gtest/gtest.h>

#include "text/cp437.h"
#include "text/utf8.h"
#include "viewer/image.h"
#include "viewer/image_check.h"
#include "viewer/line_decode.h"
#include "writer_helpers.h"

namespace tome::writer {
namespace {

using testing::Lines;
using testing::Sections;
using testing::TryBind;

// One expected error: a label for the trace, a source to bind, the place the formatted diagnostic
// must begin with, and a fragment its text must contain.
struct ErrorCase {
    const char* name;
    std::string source;
    std::string where;    // "m.txt:line:column" or "m.txt:line" or "m.txt"
    std::string message;  // a part of the message
};

// Each source oversteps one limit by one. The column points at the value after the directive:
// "@section " is 9 characters, so a 41-character title is reported at column 10. For "width with
// margin", 79 plus 177 makes 256 columns. For "tab width", 32 tabs at stops of eight also make
// 256.
const ErrorCase kLimits[] = {
    {"section title", "@section " + std::string(41, 't') + "\nx\n", "m.txt:1:10",
     "41 characters; the limit is 40"},
    {"empty section", "@section A\n@section B\nx\n", "m.txt:1:10", "section has no lines"},
    {"empty last section", "x\n@section A\n", "m.txt:2:10", "section has no lines"},
    {"no lines", "@title T\n", "m.txt", "no lines"},
    {"document title", "@title " + std::string(31, 'd') + "\nx\n", "m.txt:1:8", "limit is 30"},
    {"title-page line", "@titlepage " + std::string(41, 'p') + "\nx\n", "m.txt:1:12",
     "limit is 40"},
    {"title-page lines", Lines(4, "@titlepage p") + "x\n", "m.txt:4:12", "more than 3 title-page"},
    {"info line", "@info " + std::string(59, 'i') + "\nx\n", "m.txt:1:7", "limit is 58"},
    {"info lines", Lines(11, "@info i") + "x\n", "m.txt:11:7", "more than 10 info"},
    {"text width", std::string(256, 'w') + "\n", "m.txt:1:1", "256 columns wide"},
    {"width with margin", "@margin 79\n" + std::string(177, 'w') + "\n", "m.txt:2:1",
     "256 columns wide, margin included"},
    {"tab width", std::string(32, '\t') + "\n", "m.txt:1:1", "256 columns wide"},
    {"block width", "@block {256*=}\n", "m.txt:1:1", "256 columns wide"},
    {"margin", "@margin 80\nx\n", "m.txt:1:9", "limit is 0 to 79"},
    {"colour scheme", "@colours 19\nx\n", "m.txt:1:10", "limit is 0 to 18"},
    {"menu style", "@menu 256\nx\n", "m.txt:1:7", "limit is 0 to 255"},
};

// Each source is malformed at one point and is reported there. In "ok \xff" the bad byte follows
// three characters, so it is column 4. In "{link a}x{link a}y" the second code starts after nine
// characters, so it is column 10.
const ErrorCase kSyntax[] = {
    {"glyph that is a code", "♥ love\n", "m.txt:1:1", "is a highlight switch"},
    {"repeat without one form", "@block {3*€}\n", "m.txt:1:11", "no single code page 437 form"},
    {"code 13", "{x0d}\n", "m.txt:1:1", "ends the line"},
    {"control character", "a\x01z\n", "m.txt:1:2", "control character U+0001"},
    {"invalid UTF-8", "ok \xff\n", "m.txt:1:4", "not valid UTF-8"},
    {"unknown code", "{bold}\n", "m.txt:1:1", "unknown code {bold}"},
    {"unclosed code", "a {b\n", "m.txt:1:3", "never closed"},
    {"unknown directive", "@chapter x\n", "m.txt:1:1", "unknown directive @chapter"},
    {"directive twice", "@title a\n@title b\nx\n", "m.txt:2:1", "given twice (first on line 1)"},
    {"not a number", "@margin two\nx\n", "m.txt:1:9", "a number was expected"},
    {"output", "@output screen\nx\n", "m.txt:1:9", "print, file, both or none"},
    {"phrases", "@phrases maybe\nx\n", "m.txt:1:10", "on or off"},
    {"text line marking a block", "←arrow\n", "m.txt:1:1", "would mark a block line"},
    {"program link", "[X DATE] now\n", "m.txt:1:1", "program link"},
    {"colour out of range", "@block {16/0}x\n", "m.txt:1:8", "each 0 to 15"},
    {"repeat of nothing", "@block {0*x}\n", "m.txt:1:8", "count 1 or more"},
    {"missing art", "@ansi no-such-art.ans\n", "m.txt:1:7", "cannot read the art file"},
    {"link to no section", "@section A\nsee {link b}B{/link}\n", "m.txt:2:5",
     "no section is named b"},
    {"link closed twice", "@section A\nx{/link}\n", "m.txt:2:2", "closes no link"},
    {"link in a link", "@section A\n{link a}x{link a}y\n", "m.txt:2:10", "inside a link"},
    {"link without text", "@section A\n{link a}{/link}\n", "m.txt:2:9", "has no text"},
    {"link without target", "@section A\n{link }x\n", "m.txt:2:1", "{link NAME}"},
    {"escape in a web address", "@section A\n{link https://a\x1b]2;x}t{/link}\n", "m.txt:2:16",
     "control character U+001B cannot stand in a link's target"},
    {"C1 control in a web address", "@section A\nsee {link https://b\xc2\x9c}u{/link}\n",
     "m.txt:2:20", "control character U+009C"},
    {"anchor taken", "@section A\n@anchor b\nx\n@section B\n@anchor b\ny\n", "m.txt:5:9",
     "already names section 1"},
};

// Binds the source and passes when any one diagnostic matches both the place and the fragment;
// other errors may stand beside it.
void ExpectError(const ErrorCase& c) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> image;
    const std::vector<Diagnostic> errors = TryBind(c.source, image);
    // An empty list would mean the source bound cleanly; the assertion ends only this call, not
    // the whole loop of cases.
    ASSERT_FALSE(errors.empty());
    bool found = false;
    for (const Diagnostic& error : errors) {
        const std::string text = FormatDiagnostic(error);
        // rfind at position 0 is a prefix test. The ": " after the place keeps "m.txt:1:1" from
        // matching a diagnostic at "m.txt:1:10".
        if (text.rfind(c.where + ": ", 0) == 0 && text.find(c.message) != std::string::npos)
            found = true;
    }
    // Every diagnostic goes into the failure message, so a wrong place or wording can be seen next
    // to the expected one.
    std::string all;
    for (const Diagnostic& error : errors) all += FormatDiagnostic(error) + "\n";
    EXPECT_TRUE(found) << "expected " << c.where << ": ..." << c.message << "...\ngot:\n" << all;
}

TEST(WriterErrors, EveryLimitNamesItsLineAndTheLimit) {
    // One test runs all cases; the SCOPED_TRACE in ExpectError labels whichever case fails.
    for (const ErrorCase& c : kLimits) ExpectError(c);
}

TEST(WriterErrors, SyntaxErrorsNameTheirPlace) {
    for (const ErrorCase& c : kSyntax) ExpectError(c);
}

// A source bound in memory: its warnings and its first line as the reader
// decodes it.
struct FirstLine {
    // Formatted warnings run together with no separator, which is why the expected texts below are
    // concatenated strings.
    std::string warnings;
    std::string text;
    bool block = false, with_attrs = false;
};

// Parses and builds the image while keeping the manuscript, so its warnings can be read. If the
// build fails, it returns an empty FirstLine after recording a failure.
FirstLine BindFirstLine(const std::string& source) {
    Manuscript manuscript;
    Diagnostics errors;
    std::vector<std::uint8_t> image;
    FirstLine line;
    // EXPECT rather than ASSERT: a failed parse still goes on to the build, and a failed build
    // returns early.
    EXPECT_TRUE(ParseSource(source, "m.txt", manuscript, errors));
    if (!BuildImage(manuscript, image, errors)) {
        ADD_FAILURE() << "not bound";
        return line;
    }
    for (const Diagnostic& w : manuscript.warnings) line.warnings += FormatDiagnostic(w);
    viewer::ManuscriptImage view(image.data());
    viewer::LineDecoder decoder(view);
    // Line numbers here start at 1, so this is the source's first line.
    line.text = decoder.LineText(1, false);
    line.block = decoder.LineIsBlock;
    line.with_attrs = decoder.BlockHasAttrs;
    return line;
}

// A text line that shows a tilde is stored as a block line without
// attributes, the margin as blanks in front; what such a line cannot carry is
// dropped with a warning.
TEST(WriterErrors, ATildeLineBecomesABlockLine) {
    // In the first case the margin adds two blanks, but the tab stop is counted from the text:
    // "~/.config" is 9 columns and the tab fills to 16. So 7 blanks follow the margin and the 9
    // characters.
    struct {
        const char* source;
        const char* shown;  // the line as the reader shows it
        const char* warning;
    } cases[] = {
        {"@margin 2\n~/.config\tand -~\n", "  ~/.config       and -~", ""},
        {"{b}~/x{/b} y\n", "~/x y",
         "m.txt:1:4: the tilde makes this a block line: its highlights are dropped"},
        {"-C-~\n", "-C-~",
         "m.txt:1:4: the tilde makes this a block line: its -C- prefix is shown as text"},
        {"[X :a] ~{page}\n", "[X :a] ~",
         "m.txt:1:8: the tilde makes this a block line: its [X prefix is shown as text, its "
         "page-break marks are dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const FirstLine line = BindFirstLine(c.source);
        EXPECT_EQ(line.warnings, c.warning);
        EXPECT_EQ(line.text, c.shown);
        // Every case, highlighted or prefixed, must end as a block line without attributes.
        EXPECT_TRUE(line.block);
        EXPECT_FALSE(line.with_attrs);
    }
}

// A character without a code page 437 form of its own is folded to a plain
// form or shown as the replacement mark, with a warning at its place; a tab
// goes to the next stop of eight columns. None stops the bind.
TEST(WriterErrors, EveryCharacterGetsAPlace) {
    // Codes take no columns. After "{b}abc{/b}" the tab fills 5 blanks to the stop at 8, and a
    // colour code before "a---" likewise counts nothing. A tab right on a stop, after "12345678",
    // still moves a full eight.
    struct {
        const char* source;
        const char* shown;  // the first line as the reader shows it
        const char* warnings;
    } cases[] = {
        {"a – b\n", "a - b", "m.txt:1:3: '–' (U+2013) has no code page 437 form; written as '-'"},
        {"a\u00ADb\n", "ab", "m.txt:1:2: '\u00AD' (U+00AD) has no code page 437 form; left out"},
        {"snow ☃\n", "snow ■", "m.txt:1:6: '☃' (U+2603) has no code page 437 form; shown as ■"},
        {"✓€\n", "√EUR",
         "m.txt:1:1: '✓' (U+2713) has no code page 437 form; written as '√'"
         "m.txt:1:2: '€' (U+20AC) has no code page 437 form; written as 'EUR'"},
        {"a\tb\n", "a       b", ""},
        {"{b}abc{/b}\td\n", "abc     d", ""},
        {"12345678\tx\n", "12345678        x", ""},
        {"@block a\tb\n", "a       b", ""},
        {"@block {2/0}a{3*-}\tb\n", "a---    b", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const FirstLine line = BindFirstLine(c.source);
        EXPECT_EQ(line.warnings, c.warnings);
        std::string shown;
        // The decoder returns code page 437 bytes. Each is mapped back to Unicode and written as
        // UTF-8, so glyphs such as ■ and √ compare with the expected strings.
        for (char ch : line.text)
            text::AppendUtf8(shown, text::Cp437ToUnicode(static_cast<std::uint8_t>(ch)));
        EXPECT_EQ(shown, c.shown);
    }
    // Only the first few places of each kind are told; all are counted.
    Manuscript manuscript;
    Diagnostics errors;
    CharacterPlacements placements;
    // Columns count source characters, not display columns. Twenty tabs fill 160 columns, yet the
    // first € is reported at column 21.
    ASSERT_TRUE(ParseSource(std::string(20, '\t') + "€€€€€ ☃☃☃☃\n", "m.txt", manuscript, errors,
                            &placements));
    // The five € are all folded and the four ☃ all replaced, even though only the first kShown of
    // each kind get a warning.
    EXPECT_EQ(placements.folded(), 5);
    EXPECT_EQ(placements.replaced(), 4);
    EXPECT_EQ(placements.warnings().size(), 2u * CharacterPlacements::kShown);
    EXPECT_EQ(placements.warnings()[0].place.column, 21);
    // Passing placements sends these warnings there instead of into the manuscript's own list.
    EXPECT_TRUE(manuscript.warnings.empty());
}

// Builds a source that meets every limit exactly: a 30-character title, three 40-character
// title-page lines, ten 58-character info lines, and margin 79, colours 18 and menu 255. It adds
// sections with a final 40-character title, a 176-column line that with the margin fills 255
// columns, a 255-column block, then filler lines.
TEST(WriterErrors, EveryLimitCanBeReached) {
    const std::string at_limits =
        "@title " + std::string(30, 'd') + "\n" + Lines(3, "@titlepage " + std::string(40, 'p')) +
        Lines(10, "@info " + std::string(58, 'i')) + "@margin 79\n@colours 18\n@menu 255\n" +
        Sections(55) + "@section " + std::string(40, 't') + "\n" + std::string(176, 'w') +
        "\n@block {255*=}\n" + Lines(16800 - 57, "x");
    std::vector<std::uint8_t> image;
    EXPECT_TRUE(TryBind(at_limits, image).empty());
    EXPECT_EQ(viewer::CheckImage(image.data(), image.size()), "");
    // Reaching every limit must give exactly the standard image size while still passing the
    // check.
    EXPECT_EQ(image.size(), viewer::kImageSize);  // the standard form, every limit reached
}

// One fault yields one error, not a cascade. When faults outnumber kKept, all are counted but only
// the first kKept are kept, in source order.
TEST(WriterErrors, OneErrorPerFaultAndOnlyTheFirstKept) {
    struct Case {
        std::string source;
        std::string first;
        std::size_t count;
    };
    const Case cases[] = {
        {"{x1B}abcdefghijk\n", "m.txt:1:1: a text line cannot begin with code 27", 1},
        {"a{x7E}b\n", "m.txt:1:2: code 126 is the page-break mark in a text line", 1},
        {"@ansi .\n", "m.txt:1:7: cannot read the art file", 1},
        {Lines(300, "{x7E}"), "m.txt:1:1: code 126 is the page-break mark", 300},
    };
    for (const Case& c : cases) {
        Manuscript manuscript;
        Diagnostics errors;
        std::vector<std::uint8_t> image;
        // Both results are ignored: the build runs even after parse errors, and the count must
        // still be one per fault.
        ParseSource(c.source, "m.txt", manuscript, errors);
        BuildImage(manuscript, image, errors);
        ASSERT_EQ(errors.size(), c.count) << c.source;
        ASSERT_EQ(errors.kept().size(), std::min(c.count, Diagnostics::kKept));
        EXPECT_EQ(FormatDiagnostic(errors.kept()[0]).rfind(c.first, 0), 0u)
            << FormatDiagnostic(errors.kept()[0]);
        // With one fault per line, the last kept error sits on line kKept, which shows the
        // earliest ones are the ones kept.
        EXPECT_EQ(errors.kept().back().place.line, static_cast<int>(errors.kept().size()));
    }
}

// What the parsed manuscript holds for its lines and values beside the
// records themselves.
std::size_t HeldBytes(const Manuscript& manuscript) {
    // Counts what the line store reports plus the capacity of every title-page and info text.
    std::size_t bytes = manuscript.lines.held_bytes();
    for (const std::vector<Text>* texts : {&manuscript.title_page, &manuscript.info})
        for (const Text& text : *texts) bytes += text.bytes.capacity();
    return bytes;
}

// A refused line costs what an empty one does, whatever it held before the
// fault, so that a source of garbage is read in flat memory.
TEST(WriterErrors, RefusedLinesHoldNoMemoryOfTheirText) {
    // Each case makes one line of a chosen length that the unknown code "{zz}" then makes refused.
    struct Case {
        const char* name;
        std::string (*line)(std::size_t length);
    };
    const Case cases[] = {
        {"text line", [](std::size_t n) { return std::string(n, 'a') + "{zz}"; }},
        {"block line", [](std::size_t n) { return "@block {" + std::to_string(n) + "*a}{zz}"; }},
        {"title-page line",
         [](std::size_t n) { return "@titlepage " + std::string(n, 'a') + "{zz}"; }},
        {"info line", [](std::size_t n) { return "@info " + std::string(n, 'a') + "{zz}"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first pass uses 200 lines of length 1 and the second 200 lines of length 2000. Equal
        // totals show refused lines keep nothing that grows with their text.
        std::size_t held[2] = {};
        for (int i = 0; i < 2; ++i) {
            Manuscript manuscript;
            Diagnostics errors;
            EXPECT_FALSE(
                ParseSource(Lines(200, c.line(i == 0 ? 1 : 2000)), "m.txt", manuscript, errors));
            EXPECT_EQ(errors.size(), 200u);
            held[i] = HeldBytes(manuscript);
        }
        EXPECT_EQ(held[1], held[0]);
    }
}

// Four faults on four lines: a highlight-switch glyph, margin 90 past 79, the unknown code {zz},
// and a 300-column line past 256. Binding goes on after each and reports all four.
TEST(WriterErrors, AllErrorsOfASourceAreReported) {
    std::vector<std::uint8_t> image;
    const auto errors = TryBind("♥ a\n@margin 90\n{zz}\n" + std::string(300, 'w') + "\n", image);
    EXPECT_EQ(errors.size(), 4u);
}

}  // namespace
}  // namespace tome::writer
