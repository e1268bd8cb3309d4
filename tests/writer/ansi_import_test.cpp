// ANSI art becomes block lines: colours, cursor forward, wrapping and the
// end-of-file mark, and a clear error for what a block line cannot show.
#include "writer/source/ansi_import.h"

#include <gtest/gtest.h>

namespace tome::writer {
namespace {

using Runs = std::vector<viewer::BlockRun>;

std::vector<Runs> Import(const std::string& art, Diagnostics& errors,
                         CharacterPlacements* placements = nullptr) {
    LineStore lines;
    CharacterPlacements own;
    ImportAnsiArt(art, "art.ans", {"m.txt", 3, 1}, lines, errors, placements ? *placements : own);
    std::vector<Runs> rows;
    for (const SourceLine& line : lines) {
        EXPECT_EQ(line.kind, LineKind::kBlockWithAttrs);
        EXPECT_EQ(line.place.line, 3);
        rows.push_back(line.runs);
    }
    return rows;
}

bool Same(const std::vector<Runs>& a, const std::vector<Runs>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) return false;
        for (std::size_t j = 0; j < a[i].size(); ++j) {
            if (a[i][j].attr != b[i][j].attr || a[i][j].ch != b[i][j].ch ||
                a[i][j].count != b[i][j].count)
                return false;
        }
    }
    return true;
}

TEST(AnsiImport, RowsOfColouredRuns) {
    struct Case {
        const char* name;
        std::string art;
        std::vector<Runs> rows;
    };
    const Case cases[] = {
        {"colours and cursor forward",
         "\x1b[1;33;44mAA\x1b[0m\x1b[3CB\r\n",
         {{{0x1E, 'A', 2}, {0x07, ' ', 3}, {0x07, 'B', 1}}}},
        {"blink gives a bright background, reverse swaps",
         "\x1b[5;41m \x1b[0;7m \x1b[27;92;103m ",
         {{{0xC7, ' ', 1}, {0x70, ' ', 1}, {0xEA, ' ', 1}}}},
        {"reset without parameters", "\x1b[31mr\x1b[mn", {{{0x04, 'r', 1}, {0x07, 'n', 1}}}},
        {"a full row and its line end make one row",
         std::string(80, '=') + "\r\nx",
         {{{7, '=', 80}}, {{7, 'x', 1}}}},
        {"the 81st character wraps", std::string(81, '='), {{{7, '=', 80}}, {{7, '=', 1}}}},
        {"empty rows stay, the last line end adds none",
         "a\n\nb\n",
         {{{7, 'a', 1}}, {}, {{7, 'b', 1}}}},
        {"a tab moves to the next multiple of 8",
         "ab\tc",
         {{{7, 'a', 1}, {7, 'b', 1}, {7, ' ', 6}, {7, 'c', 1}}}},
        {"the end-of-file mark ends the art", "\xdb\x1aSAUCE00 garbage\n", {{{7, 0xDB, 1}}}},
        {"screen clearing is ignored", "\x1b[2J\x1b[?7hz", {{{7, 'z', 1}}}},
        {"art in UTF-8 becomes code page 437",
         "\x1b[33m\u2588\u2591\u2550\x1b[0m\u2554\n\u256D\u2500\u256E",
         {{{6, 0xDB, 1}, {6, 0xB0, 1}, {6, 0xCD, 1}, {7, 0xC9, 1}},
          {{7, 0xDA, 1}, {7, 0xC4, 1}, {7, 0xBF, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Diagnostics errors;
        EXPECT_TRUE(Same(Import(c.art, errors), c.rows));
        EXPECT_EQ(errors.size(), 0u);
    }
}

// Art is taken as UTF-8 only when all of it is and it draws with box or
// block characters; bytes of code page 437 art seldom read as UTF-8 at all.
TEST(AnsiImport, Utf8ArtIsKnownByItsDrawing) {
    const struct {
        std::string art;
        bool utf8;
    } cases[] = {
        {"\u2588\u2591 block", true},
        {"\x1b[31m\u2554\u2550\u2557\x1b[0m\r\n", true},
        {"\xdb\xb0 code page 437", false},
        {"plain text", false},
        {"\u00e9 letters without drawing", false},
        {"\u2588 then a stray byte \xb0", false},
        {"\xdb\x1a\u2588 behind the end mark", false},
        {"\u2588\x1a\xb0 behind the end mark", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsUtf8Art(c.art), c.utf8) << c.art;
}

// A character of UTF-8 art without a one-cell code page 437 form keeps its
// cell as the replacement mark, told at its row and column.
TEST(AnsiImport, Utf8ArtKeepsItsColumns) {
    Diagnostics errors;
    CharacterPlacements placements;
    const auto rows = Import("\u2588\n\u2588\u20AC\u2603\u2588", errors, &placements);
    EXPECT_TRUE(Same(rows, {{{7, 0xDB, 1}}, {{7, 0xDB, 1}, {7, 0xFE, 2}, {7, 0xDB, 1}}}));
    EXPECT_EQ(placements.replaced(), 2);
    ASSERT_EQ(placements.warnings().size(), 2u);
    EXPECT_EQ(FormatDiagnostic(placements.warnings()[0]),
              "art.ans:2:2: '\u20AC' (U+20AC) has no one-cell code page 437 form; shown as "
              "\u25A0");
    EXPECT_EQ(placements.warnings()[1].place.column, 3);
}

TEST(AnsiImport, UnsupportedSequencesAreErrorsAtTheirPlace) {
    struct Case {
        std::string art;
        const char* where;
        const char* message;
    };
    const Case cases[] = {
        {"ok\r\nab\x1b[2A", "art.ans:2:3:", "ESC [2A cannot be imported"},
        {"\x1b[10;10H", "art.ans:1:1:", "cannot be imported"},
        {"x\x1b[1;3", "art.ans:1:2:", "cut short"},
        {"\x1b"
         "c",
         "art.ans:1:1:", "not a CSI sequence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.art);
        Diagnostics errors;
        Import(c.art, errors);
        ASSERT_EQ(errors.size(), 1u);
        const std::string text = FormatDiagnostic(errors.kept()[0]);
        EXPECT_EQ(text.rfind(c.where, 0), 0u) << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace tome::writer
