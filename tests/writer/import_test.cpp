// The Markdown and man-page imports: the source they make of the shipped
// documents, the characters they fold, and the errors they find.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#include "viewer/line_decode.h"
#include "writer/import/import_writer.h"
#include "writer/import/man_source.h"
#include "writer_helpers.h"

namespace tome::writer {
namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(TOME_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Case {
    const char* document;
    SourceFormat format;
    const char* expected;
    int folded;
    int warnings;
};

class ImportFixtureTest : public ::testing::TestWithParam<Case> {};

// The expected sources are those of an import that folds as it goes
// (--code-page-437); one that keeps its characters places none.
TEST_P(ImportFixtureTest, MakesTheExpectedSourceThatBinds) {
    const Case& c = GetParam();
    Imported imported, kept;
    imported.fold = true;
    Diagnostics errors;
    const std::string text = Fixture(c.document);
    ASSERT_FALSE(text.empty());
    for (Imported* import : {&imported, &kept}) {
        if (c.format == SourceFormat::kMarkdown)
            ImportMarkdown(text, c.document, 0, *import, errors);
        else
            ImportManPage(text, c.document, *import, errors);
    }
    for (const Diagnostic& e : errors.kept()) ADD_FAILURE() << FormatDiagnostic(e);
    EXPECT_EQ(imported.source, Fixture(c.expected));
    EXPECT_EQ(imported.placements.folded(), c.folded);
    EXPECT_EQ(kept.placements.folded() + kept.placements.replaced(), 0);
    EXPECT_EQ(static_cast<int>(imported.warnings.size()), c.warnings);
    std::string failure;
    const std::vector<std::uint8_t> image = testing::MustBind(imported.source, failure);
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ImportFixtureTest,
    ::testing::Values(Case{"sample.md", SourceFormat::kMarkdown, "sample.expected", 11, 2},
                      Case{"page.man", SourceFormat::kMan, "page.expected", 9, 0},
                      Case{"page-sgr.man", SourceFormat::kMan, "page.expected", 9, 0}));

// The source of a Markdown import without the info lines and the title
// that a document without a top heading gets from its file's name, and
// without the marks of flowing text (tests/writer/flow_test.cpp has those).
std::string Body(const std::string& source) {
    std::string body = source;
    for (const std::string line :
         {"@info Source: m.md\n", "@info Imported from Markdown by tome-bind\n", "@title m\n"})
        if (const std::size_t at = body.find(line); at != std::string::npos)
            body.erase(at, line.size());
    for (std::size_t at = body.find("@flow"); at != std::string::npos; at = body.find("@flow", at))
        body.erase(at, body.find('\n', at) + 1 - at);
    return body;
}

// Text that needs laying out, and what the import makes of it: headings stay
// in the text, a section's heading on its first line with a blank line
// before it; styles that have a colour of their own make block lines in the
// colours of the document's scheme.
TEST(MarkdownImportTest, LaysOutTheConstructs) {
    struct {
        const char* markdown;
        int width;
        const char* source;
    } cases[] = {
        // A highlight closes at the line end and opens again on the next.
        {"## S\n\none **two three four** five\n", 12,
         "@section S\n{b}S{/b}\n\none {b}two{/b}\n{b}three four{/b}\nfive\n"},
        {"## A\n## B\ntext\n", 0, "@section A\n{b}A{/b}\n\n@section B\n{b}B{/b}\n\ntext\n"},
        {"intro\n# Top\n\n## S\n", 0,
         "intro\n@title Top\n@titlepage Top\n\n@section S\n{b}S{/b}\n"},
        {"### Deep `x`\n", 0, "@subsection Deep x\n{b}Deep x{/b}\n"},
        {"#### Deeper `x`\n", 0, "@block {10/0}Deeper x\n"},
        {"###### Deepest\n", 0, "@block {10/0}Deepest\n"},
        {"a ~~gone~~ `code` **b**\n", 0, "@block {7/0}a {8/0}gone{7/0} {3/0}code{7/0} {14/0}b\n"},
        {"@colours 10\n@margin 3\n`x`\n", 0, "@colours 10\n@margin 3\n@block {15/1}{3* }{3/1}x\n"},
        {"```\n  x\ty\n```\n", 0, "@block {7/0}    {3/0}  x     y\n"},
        {"a {b} ~/x\n", 0, "a {{b} ~/x\n"},
        {"**a ~/x**\n", 0, "@block {14/0}a ~/x\n"},
        {"## S\n[same](same) [mail](mailto:a@b) [anchor](#s)\n", 0,
         "@section S\n{b}S{/b}\n\nsame {link mailto:a@b}mail{/link} <mailto:a@b> "
         "{link s}anchor{/link}\n"},
        {"see https://example.org/a/long/path ok\n", 12,
         "see\n{link https://example.org/a/long/path}https://example.org/a/long/path{/link}\nok\n"},
        {"<b>bold</b> text\n\n<div>\nkept\n</div>\n<!-- a\nnote -->\n", 0, "bold text\n\nkept\n"},
        // Comments between blocks leave no lines of their own.
        {"a\n\n<!-- a\nnote -->\n\nb\n<!-- x -->\n- c\n", 0, "a\n\nb\n\n\u2022 c\n"},
        {"1) one\n2) two\n", 0, "1) one\n2) two\n"},
        // A footnote's marker reads as its note does.
        {"Said[^1] and [^x y] or [^].\n\n[^1]: The note.\n", 0,
         "Said[1] and [^x y] or [^].\n\n[1]: The note.\n"},
        {"a  \nb\n", 0, "a\nb\n"},
        // A column gives way down to its longest word before words are split.
        {"| a | b |\n|---|---|\n| one two | three |\n", 15,
         "┌─────┬───────┐\n│ {b}a{/b}   │ {b}b{/b}     │\n├─────┼───────┤\n│ one │ three │\n"
         "│ two │       │\n└─────┴───────┘\n"},
        // A bar in a cell's code span is written "\|"; the cell shows the bar.
        {"| a |\n|---|\n| `x\\|y` |\n", 0,
         "┌─────┐\n│ {b}a{/b}   │\n├─────┤\n@block {7/0}│ {3/0}x|y{7/0} │\n└─────┘\n"},
    };
    for (const auto& c : cases) {
        Imported imported;
        Diagnostics errors;
        ImportMarkdown(c.markdown, "m.md", c.width, imported, errors);
        EXPECT_EQ(errors.size(), 0u) << c.markdown;
        EXPECT_EQ(Body(imported.source), c.source) << c.markdown;
        std::string failure;
        testing::MustBind(imported.source, failure);
        EXPECT_EQ(failure, "") << c.markdown;
    }
}

// Writes `text` in `style` as one line through the import writer and binds
// the source it makes; the bind's failures come back.
std::vector<Diagnostic> WriteAndBind(const char* text, std::uint8_t style, Imported& imported,
                                     std::vector<std::uint8_t>& image) {
    Diagnostics errors;
    const std::string file = "m.md";
    ImportWriter writer(file, imported, errors);
    Cells cells;
    writer.AddText(text, style, 1, 1, cells);
    writer.TextLine(cells, 1);
    return testing::TryBind(imported.source, image);
}

// A line whose text begins with "@", whatever highlight it opens with, is
// written so that the source reads it back as text, never as a directive.
TEST(ImportWriterTest, ALineStartingWithAtStaysText) {
    const struct {
        const char* text;
        std::uint8_t style;
        const char* source;
    } cases[] = {
        {"@ansi x", kPlain, "@@ansi x\n"},
        {"@{u}@ansi", kUnderline, "{u}@{{u}@ansi{/u}\n"},
        {"@b", kBold, "{b}@b{/b}\n"},
        {"@@", kItalic, "{i}@@{/i}\n"},
        {"@", kPlain, "@@\n"},
        {"a@b", kPlain, "a@b\n"},
    };
    for (const auto& c : cases) {
        Imported imported;
        std::vector<std::uint8_t> image;
        const auto failures = WriteAndBind(c.text, c.style, imported, image);
        EXPECT_EQ(imported.source, c.source) << c.text;
        ASSERT_TRUE(failures.empty()) << c.text << ": " << FormatDiagnostic(failures[0]);
        viewer::ManuscriptImage view(image.data());
        viewer::LineDecoder decoder(view);
        EXPECT_EQ(decoder.LineText(1, false), c.text);
    }
}

// A line that the reader would take for a program link or for a line of the
// screen only is written as a block line, shown as written; a highlight or
// another character in front leaves it a text line.
TEST(ImportWriterTest, NoLineBecomesAProgramLinkOrScreenOnly) {
    const struct {
        const char* text;
        std::uint8_t style;
        bool block;
    } cases[] = {
        {"[X:touch F] Read more", kPlain, true},
        {"-C- kept", kPlain, true},
        {"[X", kPlain, true},
        {"[X:touch F] Read more", kBold, false},
        {"[x:touch F] lower case", kPlain, false},
        {"-C kept", kPlain, false},
        {"a [X:touch F]", kPlain, false},
    };
    for (const auto& c : cases) {
        Imported imported;
        std::vector<std::uint8_t> image;
        const auto failures = WriteAndBind(c.text, c.style, imported, image);
        EXPECT_EQ(imported.source.starts_with("@block "), c.block) << imported.source;
        ASSERT_TRUE(failures.empty()) << c.text << ": " << FormatDiagnostic(failures[0]);
        viewer::ManuscriptImage view(image.data());
        EXPECT_EQ(viewer::LineWalk(view, 1).Prefix(), viewer::LinePrefix::kNone) << c.text;
        viewer::LineDecoder decoder(view);
        EXPECT_EQ(decoder.LineText(1, false), c.text);
    }
}

// Without a top heading the title is the file's name; a title or section
// title too long is cut at a word; each with a warning at its place.
TEST(MarkdownImportTest, TitlesFitTheirSlots) {
    const struct {
        const char* markdown;
        const char* file;
        const char* directive;
        const char* warning;
    } cases[] = {
        {"text\n", "dir/README.md", "@title README\n",
         "dir/README.md: the document has no # heading; its title is taken from the file name"},
        {"# A title that runs on well beyond thirty\n", "m.md",
         "@title A title that runs on well\n",
         "m.md:1:3: the title is 39 characters long; cut at a word to 25 (at most 30)"},
        {"# T\n## Installing from the sources on systems without packages\n", "m.md",
         "@section Installing from the sources on systems\n",
         "m.md:2:4: the section title is 55 characters long; cut at a word to 38 (at most 40)"},
    };
    for (const auto& c : cases) {
        Imported imported;
        Diagnostics errors;
        ImportMarkdown(c.markdown, c.file, 0, imported, errors);
        EXPECT_NE(imported.source.find(c.directive), std::string::npos) << imported.source;
        ASSERT_EQ(imported.warnings.size(), 1u) << c.markdown;
        EXPECT_EQ(FormatDiagnostic(imported.warnings[0]), c.warning);
    }
}

// Folding as it goes (--code-page-437), a character without a code page 437
// form is folded or shown as the mark at its place; a zero byte is named as
// such, at its own column.
TEST(MarkdownImportTest, EveryCharacterGetsAPlace) {
    Imported imported;
    imported.fold = true;
    Diagnostics errors;
    const std::string document("# T\n\nok — € ✓ 中文 x\0y\n", 31);
    EXPECT_TRUE(ImportMarkdown(document, "m.md", 0, imported, errors));
    EXPECT_NE(Body(imported.source).find("ok -- EUR √ ■■ x■y\n"), std::string::npos)
        << imported.source;
    EXPECT_EQ(imported.placements.folded(), 3);
    EXPECT_EQ(imported.placements.replaced(), 3);
    std::string warnings;
    for (const Diagnostic& w : imported.placements.warnings())
        warnings += FormatDiagnostic(w) + "\n";
    EXPECT_EQ(warnings,
              "m.md:3:4: '—' (U+2014) has no code page 437 form; written as '--'\n"
              "m.md:3:6: '€' (U+20AC) has no code page 437 form; written as 'EUR'\n"
              "m.md:3:8: '✓' (U+2713) has no code page 437 form; written as '√'\n"
              "m.md:3:10: '中' (U+4E2D) has no code page 437 form; shown as ■\n"
              "m.md:3:11: '文' (U+6587) has no code page 437 form; shown as ■\n"
              "m.md:3:14: control character NUL cannot stand in a manuscript; shown as ■\n");
    Imported first;
    ImportMarkdown(std::string("\0a\n", 3), "m.md", 0, first, errors);
    ASSERT_EQ(first.placements.warnings().size(), 1u);
    EXPECT_EQ(FormatDiagnostic(first.placements.warnings()[0]).substr(0, 9), "m.md:1:1:");
}

// A table whose columns, narrowed as far as they go, are still wider than
// the reader shows is refused at its place, not bound line by line.
TEST(MarkdownImportTest, ATableTooWideEvenNarrowedIsAnError) {
    std::string table = "## S\n\n|", rule = "|", row = "|";
    for (int c = 0; c < 70; ++c) table += "h|", rule += "---|", row += "1|";
    Imported imported;
    Diagnostics errors;
    EXPECT_FALSE(
        ImportMarkdown(table + "\n" + rule + "\n" + row + "\n", "m.md", 0, imported, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(FormatDiagnostic(errors.kept()[0]),
              "m.md:3: the table is 281 columns wide with its 70 columns narrowed; the limit "
              "is 255");
    // Sixty columns still fit.
    table = "|", rule = "|", row = "|";
    for (int c = 0; c < 60; ++c) table += "h|", rule += "---|", row += "1|";
    Diagnostics fits;
    EXPECT_TRUE(ImportMarkdown(table + "\n" + rule + "\n" + row + "\n", "m.md", 0, imported, fits));
}

// Containers nested past the width of half a screen add no more to the
// front of a line, so a code line inside them still has room.
TEST(MarkdownImportTest, DeepNestingKeepsRoomForTheText) {
    const std::string deep = "## S\n\n" + std::string(200, '>') + " quoted\n\n" +
                             std::string(200, '>') + "     code line\n";
    Imported imported;
    Diagnostics errors;
    EXPECT_TRUE(ImportMarkdown(deep, "m.md", 0, imported, errors));
    EXPECT_EQ(errors.size(), 0u);
    // Characters, not bytes: the quote bars take three bytes each.
    std::size_t widest = 0, width = 0;
    for (char ch : imported.source) {
        if (ch == '\n')
            width = 0;
        else if ((ch & 0xC0) != 0x80)
            widest = std::max(widest, ++width);
    }
    EXPECT_LE(widest, 80u);
    EXPECT_NE(imported.source.find("quoted"), std::string::npos);
    EXPECT_NE(imported.source.find("code line"), std::string::npos);
}

// A document on which the parser leaves a span it never entered (found by
// fuzzing): the import goes on, and the sanitizers see no stray read.
TEST(MarkdownImportTest, AnUnbalancedSpanIsSurvived) {
    const std::string document = Fixture("unbalanced-spans.md");
    ASSERT_FALSE(document.empty());
    Imported imported;
    Diagnostics errors;
    ImportMarkdown(document, "m.md", 0, imported, errors);
    EXPECT_FALSE(imported.source.empty());
}

// A margin out of range is the bind's to refuse; the layout must not be
// thrown by it.
TEST(MarkdownImportTest, AMarginOutOfRangeIsLeftToTheBind) {
    Imported imported;
    Diagnostics errors;
    EXPECT_TRUE(
        ImportMarkdown("@margin 2014\n## S\n\n    code\n\ntext\n", "m.md", 0, imported, errors));
    EXPECT_NE(imported.source.find("@margin 2014"), std::string::npos);
    Manuscript manuscript;
    std::vector<std::uint8_t> image;
    ParseSource(imported.source, "m.md", manuscript, errors);
    BuildImage(manuscript, image, errors);
    ASSERT_GT(errors.size(), 0u);
    EXPECT_NE(errors.kept()[0].message.find("margin"), std::string::npos)
        << errors.kept()[0].message;
}

// A character written with more bytes than it needs is malformed: an
// overlong line end must not split a source line and pass what follows on
// as a directive.
TEST(ImportTest, AnOverlongCharacterIsMalformed) {
    const std::string overlong = "x\xC0\x8A@ansi a.ans \xE0\x80\xBB";
    Imported page, doc;
    page.fold = doc.fold = true;
    Diagnostics page_errors, doc_errors;
    EXPECT_TRUE(ImportManPage("NAME\n       " + overlong + "\n", "p.man", page, page_errors));
    EXPECT_EQ(page.source.find("\n@ansi"), std::string::npos);
    EXPECT_EQ(page.placements.replaced(), 2);
    EXPECT_TRUE(ImportMarkdown(overlong + "\n", "m.md", 0, doc, doc_errors));
    EXPECT_NE(doc.source.find("\nx\u25A0@ansi a.ans \u25A0\n"), std::string::npos) << doc.source;
    EXPECT_EQ(FormatDiagnostic(doc.placements.warnings()[0]),
              "m.md:1:2: '\xEF\xBF\xBD' (U+FFFD) has no code page 437 form; shown as \u25A0");
}

// An SGR parameter of many digits turns no highlight on, however it reads
// when its value wraps.
TEST(ManImportTest, ALongSgrParameterMeansNothing) {
    Imported imported;
    Diagnostics errors;
    EXPECT_TRUE(
        ImportManPage("NAME\n       \x1B[4294967297mtool\x1B[0m - x\n", "p.man", imported, errors));
    EXPECT_EQ(imported.source,
              "@section NAME\n@info Imported from a man page by tome-bind\n{b}NAME{/b}\n"
              "@title tool - x\n@titlepage tool - x\n       tool - x\n");
}

// Overstrike as a terminal shows it: the last character struck in a cell
// shows, and a backspace at the line's start moves nowhere (a running line
// longer than the page starts so). No backspace is left as a character.
TEST(ManImportTest, OverstrikeShowsAsOnATerminal) {
    const struct {
        std::string rendered;
        std::string source;
    } cases[] = {
        {"\b\b\b       tool", "       tool"},
        {"       A\bB\bC", "       C"},
        {"       x\bx\bx y", "       {b}x{/b} y"},
        {"       \u00E9\b\u00E9 \u4E2D\b\u4E2D", "       {b}\u00E9{/b} {b}\u4E2D{/b}"},
        {"       ab\b\bcd", "       cd"},
        {"\b\bSEE ALSO", "{b}SEE ALSO{/b}"},
    };
    for (const auto& c : cases) {
        Imported imported;
        Diagnostics errors;
        EXPECT_TRUE(ImportManPage("NAME\n       tool - x\n" + c.rendered + "\n", "p.man", imported,
                                  errors));
        EXPECT_TRUE(imported.source.ends_with("\n" + c.source + "\n")) << imported.source;
        EXPECT_EQ(imported.placements.replaced(), 0) << c.rendered;
    }
}

// The running header and footer of a page, man's or mdoc's, are not text:
// they fill the info panel. Escapes that select a character set leave
// nothing behind; a subsection's heading has a style of its own.
TEST(ManImportTest, RunningLinesFillTheInfoPanel) {
    const struct {
        std::string page;
        std::string source;
    } cases[] = {
        {"SSH(1)        General Commands Manual        SSH(1)\n\nNAME\n     ssh \u2013 "
         "client\n\nDebian                December 4, 2020                Debian\n",
         "@section NAME\n@info Page: SSH(1), General Commands Manual\n@info Source: Debian\n"
         "@info Date: December 4, 2020\n@info Imported from a man page by tome-bind\n"
         "{b}NAME{/b}\n@title ssh \u2013 client\n@titlepage ssh \u2013 client\n     ssh \u2013 "
         "client\n"},
        {"LS(1)    User Commands    LS(1)\n\nNAME\n       \x1B[1mls\x1B(B\x1B[m - list\n\n"
         "   \x1B[1mSub part\x1B[0m\n\tx\n\nGNU coreutils 9.1    April 2022    LS(1)\n",
         "@section NAME\n@info Page: LS(1), User Commands\n@info Source: GNU coreutils 9.1\n"
         "@info Date: April 2022\n@info Imported from a man page by tome-bind\n{b}NAME{/b}\n"
         "@title ls - list\n@titlepage ls - list\n       {b}ls{/b} - list\n\n"
         "@subsection Sub part\n{b}   Sub part{/b}\n        x\n"},
    };
    for (const auto& c : cases) {
        Imported imported;
        Diagnostics errors;
        EXPECT_TRUE(ImportManPage(c.page, "p.man", imported, errors));
        EXPECT_EQ(imported.source, c.source);
        std::string failure;
        testing::MustBind(imported.source, failure);
        EXPECT_EQ(failure, "");
    }
}

// Bold as man overstrikes it; blanks stay plain.
std::string Bold(std::string_view words) {
    std::string out;
    for (char c : words) out += c == ' ' ? std::string(" ") : std::string{c, '\b', c};
    return out;
}

// A page's references to its own sections lead there: a heading's words in
// bold as the heading has them, or behind "see" in any case and spacing.
// Another page, a bold word that spells a heading in another case or only
// part of a word, and an underlined placeholder stay text.
TEST(ManImportTest, ReferencesToASectionOfThePageBecomeLinks) {
    const std::string page =
        "REF(1)      General Commands Manual      REF(1)\n\n" + Bold("NAME") +
        "\n       ref - cross references\n\n" + Bold("DESCRIPTION") + "\n       " + Bold("ref") +
        " reads words; see " + Bold("EXPANSION") +
        " below,\n       and see the section shell  grammar for the rest.\n"
        "       Read as " +
        Bold("ls") + "(1) reads them (see FILES).\n       Not: " + Bold("expansion") + ", " +
        Bold("files") + "ystem, _\bN_\bA_\bM_\bE.\n\n   " + Bold("Quoting") +
        "\n       Quotes keep words.\n\n" + Bold("SHELL GRAMMAR") + "\n       See also " +
        Bold("SEE ALSO") + " and see Quoting.\n\n" + Bold("EXPANSION") + "\n       x\n\n" +
        Bold("FILES") + "\n       y\n\n" + Bold("SEE ALSO") + "\n       " + Bold("ls") +
        "(1)\n\nref 1.0       2024-01-01       REF(1)\n";
    Imported imported;
    Diagnostics errors;
    ASSERT_TRUE(ImportManPage(page, "p.man", imported, errors));
    std::string failure;
    std::vector<std::uint8_t> bytes = testing::MustBind(imported.source, failure);
    ASSERT_EQ(failure, "") << imported.source;
    const viewer::ManuscriptImage image(bytes.data(), bytes.size());
    viewer::LineDecoder decoder(image);
    std::vector<std::pair<std::string, std::string>> links;  // text, section title
    for (viewer::LineNumber k = 1; k <= image.linkCount(); ++k) {
        const viewer::LineLink link = image.link(k);
        const std::string text = decoder.LineText(link.line, false);
        links.emplace_back(text.substr(static_cast<std::size_t>(link.place - 1),
                                       static_cast<std::size_t>(link.length)),
                           image.sectionTitles(link.section));
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"EXPANSION", "EXPANSION"}, {"shell  grammar", "SHELL GRAMMAR"},
        {"FILES", "FILES"},         {"SEE ALSO", "SEE ALSO"},
        {"Quoting", "Quoting"},
    };
    EXPECT_EQ(links, expected) << imported.source;
}

// A page's roff source, as installed or packed, is rendered through man at
// bind time; bold is the highlight and underline a colour of its own.
TEST(ManSourceTest, RoffSourcePackedOrNotIsRenderedAsManShowsIt) {
    const std::string page = std::string(TOME_FIXTURES) + "/frob.1";
    const tome::testing::TempDir dir;
    const std::string packed = (dir.path() / "frob.1.gz").string();
    ASSERT_EQ(std::system(("gzip -c '" + page + "' > '" + packed + "'").c_str()), 0);
    for (const std::string& file : {page, packed}) {
        SCOPED_TRACE(file);
        Imported imported;
        Diagnostics errors;
        std::string error;
        ASSERT_TRUE(ReadSource(file, SourceFormat::kMan, 0, imported, errors, error)) << error;
        for (const Diagnostic& e : errors.kept()) ADD_FAILURE() << FormatDiagnostic(e);
        const std::string& source = imported.source;
        EXPECT_NE(source.find("@info Page: FROB(1), General Commands Manual\n"), std::string::npos)
            << source;
        EXPECT_NE(source.find("@section DESCRIPTION\n"), std::string::npos) << source;
        EXPECT_NE(source.find("@block {7/0}       {14/0}frob{7/0} turns the knobs named in "
                              "{11/0}file{7/0}.\n"),
                  std::string::npos)
            << source;
        EXPECT_EQ(source.find(".TH"), std::string::npos) << source;
    }
}

// A page's name is looked up where man looks; what is neither roff nor
// rendered text, or names nothing, is refused with what to give instead.
TEST(ManSourceTest, ANameIsFoundAndAnythingElseIsRefused) {
    std::string name = "whatis";
    std::string error;
    ASSERT_TRUE(FindManPage(name, error)) << error;
    EXPECT_NE(name.find("/man1/whatis.1"), std::string::npos) << name;

    const tome::testing::TempDir dir;
    const std::string binary = (dir.path() / "program").string();
    std::ofstream(binary, std::ios::binary) << std::string(
        "\x7f"
        "ELF\2\1\1\0\0\0",
        10);
    const struct {
        std::string file;
        const char* message;
    } cases[] = {
        {binary, "is neither a man page's roff source nor a page as man renders it: give"},
        {"no-such-page-or-file", "no-such-page-or-file: no such file, nor a man page by this name"},
    };
    for (const auto& c : cases) {
        Imported imported;
        Diagnostics errors;
        std::string message;
        EXPECT_FALSE(ReadSource(c.file, SourceFormat::kMan, 0, imported, errors, message));
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_TRUE(imported.source.empty());
    }
}

// A paragraph far longer than the import gathers before laying it out comes
// out as if laid out at once: every word once and in order, no word split
// or joined, each line as full as the next word allows.
TEST(MarkdownImportTest, ALongParagraphIsLaidOutAsItComes) {
    std::string paragraph;
    std::vector<std::string> words;
    for (int i = 0; i < 6000; ++i) {
        std::string word = std::string(1 + i * 7 % 11, static_cast<char>('a' + i % 26));
        words.push_back(word);
        paragraph += (i % 9 == 4 ? "*" + word + "*" : word) + (i % 13 == 0 ? "\n" : " ");
    }
    Imported imported;
    Diagnostics errors;
    const int width = 30;
    ASSERT_TRUE(ImportMarkdown("@title T\n@info i\n" + paragraph, "m.md", width, imported, errors));
    std::vector<std::string> lines, seen;
    std::istringstream source(imported.source);
    for (std::string line; std::getline(source, line);) {
        if (line.starts_with("@")) continue;
        std::string plain;
        for (std::size_t at = 0; at < line.size(); ++at) {
            if (line[at] == '{')
                at = line.find('}', at);
            else
                plain += line[at];
        }
        lines.push_back(plain);
        std::istringstream each(plain);
        for (std::string word; each >> word;) seen.push_back(word);
    }
    EXPECT_EQ(seen, words);
    std::size_t next = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), static_cast<std::size_t>(width)) << i;
        std::istringstream each(lines[i]);
        for (std::string word; each >> word;) ++next;
        if (i + 1 < lines.size()) {
            EXPECT_GT(lines[i].size() + 1 + words[next].size(), static_cast<std::size_t>(width))
                << "line " << i << " had room for " << words[next];
        }
    }
}

}  // namespace
}  // namespace tome::writer
