// ANSI art becomes block lines: colours, cursor forward, wrapping and the
// end-of-file mark, and a clear error for what a block line cannot show.
#include "writer/source/ansi_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "text/cp437.h"
#include "text/utf8.h"

namespace tome::writer {
namespace {

using Runs = std::vector<viewer::BlockRun>;

std::vector<Runs> Import(const std::string& art, Diagnostics& errors,
                         CharacterPlacements* placements = nullptr, Manuscript* into = nullptr) {
    Manuscript own_manuscript;
    Manuscript& manuscript = into ? *into : own_manuscript;
    CharacterPlacements own;
    ImportAnsiArt(art, "art.ans", {"m.txt", 3, 1}, manuscript, errors,
                  placements ? *placements : own);
    std::vector<Runs> rows;
    for (const SourceLine& line : manuscript.lines) {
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

// A row's characters in UTF-8, and the columns they take.
std::pair<std::string, int> Shown(const Runs& row) {
    std::string text;
    int columns = 0;
    for (const viewer::BlockRun& run : row) {
        std::string cell(run.cluster);
        if (cell.empty()) text::AppendUtf8(cell, text::Cp437ToUnicode(run.ch));
        for (int k = 0; k < run.count; ++k) text += cell;
        columns += viewer::RunColumns(run);
    }
    return {text, columns};
}

// In a manuscript of the Unicode form, art in UTF-8 keeps every grapheme
// cluster a cell of its own: scripts, emoji, marks, flags and the block
// and braille characters that code page 437 lacks; a wide one takes two
// columns, and one that does not fit in the row starts the next.
TEST(AnsiImport, Utf8ArtKeepsEveryCharacterInTheUnicodeForm) {
    std::ifstream in(std::string(TOME_FIXTURES) + "/unicode-art.ans", std::ios::binary);
    const std::string art{std::istreambuf_iterator<char>(in), {}};
    Manuscript manuscript;
    manuscript.unicode = true;
    Diagnostics errors;
    CharacterPlacements placements;
    const auto rows = Import(art, errors, &placements, &manuscript);
    EXPECT_EQ(errors.size(), 0u);
    EXPECT_EQ(placements.folded(), 0);
    EXPECT_EQ(placements.replaced(), 0);
    EXPECT_EQ(manuscript.beyond_code_page, 29);
    std::string rule;
    for (int k = 0; k < 75; ++k) rule += "\u2500";
    const std::pair<std::string, int> shown[] = {
        {"\u2554\u2550\u2550 \u65E5\u672C\u8A9E \u2550\u2550\u2557", 14},
        {"\u2596\u2597\u2598\u2599\u259A\u259B\u259C\u259D\u259E\u259F "
         "\u2801\u2803\u2807\u2847\u28FF \u2580\u2584",
         19},
        {"\u041F\u0440\u0438\u0432\u0435\u0442 \U0001F642 e\u0301 \U0001F44D\U0001F3FD "
         "\U0001F1EB\U0001F1F7",
         17},
        {"\u2591\u2592\u2593\u2588" + rule, 79},
        {"\u6F22", 2},
    };
    ASSERT_EQ(rows.size(), std::size(shown));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(Shown(rows[i]), shown[i]) << "row " << i + 1;
    }
    EXPECT_EQ(rows[0][0].attr, 0x1E);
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
        // A final byte that is no character of its own is named by its value.
        {"\x1b[1\xE9", "art.ans:1:1:", "ESC [1\\xE9 cannot be imported"},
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
