// The Markdown and man-page imports: the source they make of the shipped
// documents, the characters they fold, and the errors they find.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "writer/import/import_writer.h"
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

TEST_P(ImportFixtureTest, MakesTheExpectedSourceThatBinds) {
    const Case& c = GetParam();
    Imported imported;
    Diagnostics errors;
    const std::string text = Fixture(c.document);
    ASSERT_FALSE(text.empty());
    if (c.format == SourceFormat::kMarkdown)
        ImportMarkdown(text, c.document, 0, imported, errors);
    else
        ImportManPage(text, c.document, imported, errors);
    for (const Diagnostic& e : errors.kept()) ADD_FAILURE() << FormatDiagnostic(e);
    EXPECT_EQ(imported.source, Fixture(c.expected));
    EXPECT_EQ(imported.folded, c.folded);
    EXPECT_EQ(static_cast<int>(imported.warnings.size()), c.warnings);
    std::string failure;
    const std::vector<std::uint8_t> image = testing::MustBind(imported.source, failure);
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ImportFixtureTest,
    ::testing::Values(Case{"sample.md", SourceFormat::kMarkdown, "sample.expected", 11, 1},
                      Case{"page.man", SourceFormat::kMan, "page.expected", 9, 0},
                      Case{"page-sgr.man", SourceFormat::kMan, "page.expected", 9, 0}));

// Text that needs laying out, and what the import makes of it.
TEST(MarkdownImportTest, LaysOutTheConstructs) {
    struct {
        const char* markdown;
        int width;
        const char* source;
    } cases[] = {
        // A highlight closes at the line end and opens again on the next.
        {"## S\n\none **two three four** five\n", 12,
         "@section S\none {b}two{/b}\n{b}three four{/b}\nfive\n"},
        // A heading holds no highlight; a section needs a line.
        {"## A\n## B\ntext\n", 0, "@section A\n\n@section B\ntext\n"},
        {"### Deep `x`\n", 0, "{b}Deep x{/b}\n"},
        {"a {b} ~/x\n", 0, "a {{b} ~/x\n"},
        {"[same](same) [mail](mailto:a@b) [anchor](#s)\n", 0, "same mail <mailto:a@b> anchor\n"},
        {"<b>bold</b> text\n\n<div>\ndropped\n</div>\n", 0, "bold text\n"},
        {"1) one\n2) two\n", 0, "1) one\n2) two\n"},
        {"a  \nb\n", 0, "a\nb\n"},
    };
    for (const auto& c : cases) {
        Imported imported;
        Diagnostics errors;
        ImportMarkdown(c.markdown, "m.md", c.width, imported, errors);
        EXPECT_EQ(errors.size(), 0u) << c.markdown;
        EXPECT_EQ(imported.source, c.source) << c.markdown;
    }
}

TEST(MarkdownImportTest, ACharacterWithoutAPlainFormIsAnErrorAtItsPlace) {
    Imported imported;
    Diagnostics errors;
    EXPECT_FALSE(
        ImportMarkdown("# T\n\nok — \xE2\x82\xAC and \xE2\x9C\x93\n", "m.md", 0, imported, errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(FormatDiagnostic(errors.kept()[0]),
              "m.md:3:6: '\xE2\x82\xAC' (U+20AC) has no code page 437 form");
    EXPECT_EQ(errors.kept()[1].place.column, 12);
    EXPECT_EQ(imported.folded, 1);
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
    Diagnostics page_errors, doc_errors;
    EXPECT_FALSE(ImportManPage("NAME\n       " + overlong + "\n", "p.man", page, page_errors));
    EXPECT_EQ(page.source.find("\n@ansi"), std::string::npos);
    EXPECT_EQ(page.origins.size(), 4u);
    EXPECT_EQ(page_errors.size(), 2u);
    EXPECT_FALSE(ImportMarkdown(overlong + "\n", "m.md", 0, doc, doc_errors));
    EXPECT_EQ(doc.source, "x?@ansi a.ans ?\n");
    EXPECT_EQ(FormatDiagnostic(doc_errors.kept()[0]),
              "m.md:1:2: '\xEF\xBF\xBD' (U+FFFD) has no code page 437 form");
}

// An SGR parameter of many digits turns no highlight on, however it reads
// when its value wraps.
TEST(ManImportTest, ALongSgrParameterMeansNothing) {
    Imported imported;
    Diagnostics errors;
    EXPECT_TRUE(
        ImportManPage("NAME\n       \x1B[4294967297mtool\x1B[0m - x\n", "p.man", imported, errors));
    EXPECT_EQ(imported.source,
              "@section NAME\n@title tool - x\n@titlepage tool - x\n       tool - x\n");
}

}  // namespace
}  // namespace tome::writer
