// The Unicode form from the writer's side: a source in UTF-8 coded with its
// characters kept, read back line for line, dumped and bound again to the
// same bytes; the imports keep every character and measure in columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/unicode.h"
#include "viewer/image.h"
#include "viewer/image_check.h"
#include "viewer/line_decode.h"
#include "writer/bind/web_page.h"
#include "writer/coding/image_writer.h"
#include "writer/coding/phrase_coder.h"
#include "writer/import/import_writer.h"
#include "writer/source/source_dump.h"
#include "writer/source/source_parser.h"
#include "writer_helpers.h"

namespace tome::writer {
namespace {

using testing::BindUnicode;

// A small manual in four scripts, with the codes a text line holds beside
// characters beyond ASCII.
const std::string kMixedScript =
    "@title Руководство — 手册\n"
    "@titlepage Ελληνικά και English\n"
    "@info Überall: 日本語\n"
    "@section Введение\n"
    "Это {b}жирный{/b} текст, and the rest of the line.\n"
    "Ἀρχὴ: the {{brace}} and {i}καλὸς{/i}\tκ\n"
    "@block {14/1}╔{3*═}╗ plain\n"
    "@section 日本語のテキスト\n"
    "日本語the line: 漢字とかな、カタカナ。\n"
    "e\u0301 combining, ½ and ☺ as they are\n"
    "{x01}raw line with 中文\n"
    "Run {b}cat ~/файл{/b} now.{page}\n";

TEST(UnicodeForm, KeepsEveryCharacterOfAMixedScriptSource) {
    std::string failure;
    std::vector<std::uint8_t> image = BindUnicode(kMixedScript, failure);
    ASSERT_EQ(failure, "");
    ASSERT_EQ(viewer::CheckImage(image.data(), image.size()), "");
    viewer::ManuscriptImage m(image.data(), image.size());
    ASSERT_TRUE(m.IsUnicode());
    EXPECT_EQ(m.docTitle(), "Руководство — 手册");
    EXPECT_EQ(m.titlePageLines(1), "Ελληνικά και English");
    EXPECT_EQ(m.infoLines(1), "Überall: 日本語");
    EXPECT_EQ(m.sectionTitles(2), "日本語のテキスト");
    viewer::LineDecoder decoder(m);
    const std::string lines[] = {
        "Это жирный текст, and the rest of the line.",
        "Ἀρχὴ: the {brace}} and καλὸς    κ",  // the tab to column 32
        "╔═══╗ plain",
        "日本語the line: 漢字とかな、カタカナ。",
        "e\u0301 combining, ½ and ☺ as they are",
        "\x01raw line with 中文",
        "Run cat ~/файл now.\xFF",  // a tilde shown, then the page-break mark
    };
    EXPECT_EQ(m.lineCount(), 7);
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(decoder.LineText(n, false), lines[n - 1]) << n;
}

// The source the dump writes binds to the same bytes.
TEST(UnicodeForm, DumpedAndBoundAgainGivesTheSameImage) {
    std::string failure;
    std::vector<std::uint8_t> image = BindUnicode(kMixedScript, failure);
    ASSERT_EQ(failure, "");
    std::string source, error;
    ASSERT_TRUE(DumpSource(image.data(), image.size(), source, error)) << error;
    EXPECT_NE(source.find("Это {b}жирный{/b} текст"), std::string::npos) << source;
    EXPECT_NE(source.find("Run {b}cat ~/файл{/b} now.{page}\n"), std::string::npos) << source;
    EXPECT_EQ(BindUnicode(source, failure), image) << source;
    EXPECT_EQ(failure, "");
}

// The web page holds the exact text, titles and all.
TEST(UnicodeForm, TheWebPageShowsTheExactText) {
    std::string failure;
    const std::string page = WebPage(BindUnicode(kMixedScript, failure));
    ASSERT_EQ(failure, "");
    for (const char* shown :
         {"<title>Руководство — 手册</title>", "Это <b>жирный</b> текст, and the rest",
          // The bars as the reader draws them: the title over its columns,
          // the status bar's arrows as arrows.
          "\"titleBar\":\"Руководство — 手册 ", "\u2191/\u2193",
          "<a href=\"#日本語のテキスト\">日本語のテキスト</a>", "日本語the line: 漢字とかな",
          "<h1>Ελληνικά και English</h1>", "e\u0301 combining, ½ and ☺",
          "Run <b>cat ~/файл</b> now."})
        EXPECT_NE(page.find(shown), std::string::npos) << shown;
}

// Phrases are coded between the runs, never right behind one, whose run
// would take the phrase's code as its own.
TEST(UnicodeForm, PhrasesAndRunsReadBackAsTheText) {
    for (const std::string text :
         {"日the", "the日", "théthe", "ü", "a ü the ü and", "\x01the 日", "x\x7Fü the"}) {
        SCOPED_TRACE(text);
        for (const bool phrases : {true, false}) {
            const std::string coded = CodeTextLine(text, phrases, true) + '\r';
            const auto* line = reinterpret_cast<const std::uint8_t*>(coded.data());
            std::string back;
            viewer::LineWalk walk(line, phrases, true);
            viewer::AppendLineText(walk, false, back);
            EXPECT_EQ(back, text);
        }
    }
    // A tilde shown as itself beside runs and phrases; a tilde alone is the
    // page-break mark, which the text reads as 0xFF.
    struct {
        std::string text, back;
    } tildes[] = {
        {"\xFFthe", "~the"},
        {"日\xFFthe日", "日~the日"},
        {"é\xFF\xFFü", "é~~ü"},
        {"the~日\xFF", "the\xFF日~"},
    };
    for (const auto& t : tildes) {
        SCOPED_TRACE(t.back);
        for (const bool phrases : {true, false}) {
            const std::string coded = CodeTextLine(t.text, phrases, true) + '\r';
            const auto* line = reinterpret_cast<const std::uint8_t*>(coded.data());
            std::string back;
            viewer::LineWalk walk(line, phrases, true);
            viewer::AppendLineText(walk, false, back);
            EXPECT_EQ(back, t.back);
        }
    }
}

TEST(UnicodeForm, LimitsCountColumns) {
    std::string wide_title, wide_line, marked;
    for (int k = 0; k < 16; ++k) wide_title += "語";
    // A letter with four marks: one column in nine bytes.
    for (int k = 0; k < 20; ++k) marked += "e\u0301\u0302\u0303\u0304";
    for (int k = 0; k < 128; ++k) wide_line += "語";
    struct {
        std::string source;
        std::string error;
    } cases[] = {
        {"@title " + wide_title + "\nx\n",
         "m.txt:1:8: the document title is 32 columns wide; the limit is 30\n"},
        {"@section " + std::string(41, 'e') + "\nx\n",
         "m.txt:1:10: the section title is 41 columns wide; the limit is 40\n"},
        {"@title " + marked + "\nx\n",
         "m.txt:1:8: the document title takes 180 bytes of UTF-8; the limit is 120\n"},
        {wide_line + "\n",
         "m.txt:1:1: the line is 256 columns wide, margin included; the limit "
         "is 255\n"},
    };
    for (const auto& c : cases) {
        std::string failure;
        BindUnicode(c.source, failure);
        EXPECT_EQ(failure, c.error);
    }
}

// An import that keeps its characters writes them as they are; a styled
// line that a block line would fold becomes a text line; wrapping and
// tables measure wide characters in two columns; malformed bytes are U+FFFD
// with a warning at their place.
TEST(UnicodeForm, ImportsKeepEveryCharacter) {
    Imported imported;
    Diagnostics errors;
    const std::string document =
        "# Руководство\n\n"
        "Ελληνικά και русский текст: 日本語の文章 日本語の文章 日本語の文章\n\n"
        "`код` and text\n\n"
        "| 名前 | x |\n|---|---|\n| 日本 | y |\n\n"
        "bad \xC3\x28 byte\n";
    ASSERT_TRUE(ImportMarkdown(document, "m.md", 24, imported, errors));
    EXPECT_EQ(imported.placements.folded() + imported.placements.replaced(), 0);
    const std::string& s = imported.source;
    EXPECT_NE(s.find("@title Руководство\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\nкод and text\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\n│ {b}名前{/b} │ {b}x{/b} │\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\nbad \uFFFD( byte\n"), std::string::npos) << s;
    for (std::size_t at = 0, end; at < s.size(); at = end + 1) {
        end = s.find('\n', at);
        const std::string line = s.substr(at, end - at);
        if (line.find("日本語の文章") != std::string::npos) {
            EXPECT_LE(text::TextColumns(line), 24) << line;
        }
    }
    ASSERT_EQ(imported.warnings.size(), 1u);
    EXPECT_EQ(FormatDiagnostic(imported.warnings[0]),
              "m.md:11:5: bytes that are not UTF-8 (C3) are shown as U+FFFD");
}

}  // namespace
}  // namespace tome::writer
