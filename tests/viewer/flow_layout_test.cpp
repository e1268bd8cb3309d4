// A paragraph of flowing text filled into rows at a width.
#include "viewer/flow_layout.h"

#include <gtest/gtest.h>

#include "viewer/image.h"

namespace tome::viewer {
namespace {

using namespace std::string_literals;

TEST(FlowLayout, FillsRowsWithWholeWordsUnderTheHang) {
    const struct {
        const char* what;
        // The two numbers after the lines are the hang, which is the indent of continuation rows,
        // and a flag. The flag is set only in the cases with multi-byte characters. For instance,
        // with hang 2 at width 9, "- one two three" fills "- one two" exactly and "three" moves
        // down under two blanks.
        FlowText paragraph;
        int width;
        std::vector<std::string> rows;
    } cases[] = {
        {"lines joined and filled again",
         {{"aaa bbb ccc", "ddd"}, 0, false},
         7,
         {"aaa bbb", "ccc ddd"}},
        {"a list item's text under its text",
         {{"- one two three", "  four"}, 2, false},
         9,
         {"- one two", "  three", "  four"}},
        {"runs of blanks are one", {{"   aaa  bbb", "   ccc"}, 3, false}, 40, {"   aaa bbb ccc"}},
        {"a word wider than a row is broken",
         {{"abcdefghij"}, 0, false},
         4,
         {"abcd", "efgh", "ij"}},
        {"one line hangs by blanks", {{"| quoted text"}, 2, false}, 8, {"| quoted", "  text"}},
        {"a tag in the hang keeps its place",
         {{"  -x  a b", "      c"}, 6, false},
         10,
         {"  -x  a b", "      c"}},
        {"wide characters count two",
         {{"\u65e5\u672c\u8a9e \u30c6\u30ad\u30b9\u30c8"}, 0, true},
         6,
         {"\u65e5\u672c\u8a9e", "\u30c6\u30ad\u30b9", "\u30c8"}},
        {"a cluster stays whole", {{"e\u0301e\u0301 x"}, 0, true}, 2, {"e\u0301e\u0301", "x"}},
        {"a blank with a mark on it is no break",
         {{"a \u0301b c"}, 0, true},
         3,
         {"a \u0301b", "c"}},
        // A highlight goes on across the break, closed and opened again.
        {"a highlight on two rows",
         {{"\x06"
           "bold words here\x05 end"},
          0,
          false},
         10,
         {"\x06"
          "bold words\x05",
          "\x06"
          "here\x05 end"}},
        {"nothing but a prefix", {{"- "}, 2, false}, 10, {"- "}},
        {"a highlight that opens a line",
         {{"aa",
           "\x06"
           "bb\x05"},
          0,
          false},
         10,
         {"aa \x06"
          "bb\x05"}},
        // A block line's colours hold on the next row, and take no room.
        {"colours on two rows",
         {{"x"s,
           "\0A\x1e"
           "ab cd\0N\0"s},
          0,
          false},
         5,
         {"x \0A\x1e"
          "ab"s,
          "\0A\x1e"
          "cd\0N\0"s}},
    };
    // The trace names the failing case, because one test runs the whole table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // LayOutFlow returns the row strings, with highlight codes and colour marks still inside.
        EXPECT_EQ(LayOutFlow(c.paragraph, c.width), c.rows);
    }
}

// Without codes and attribute marks: the characters as the screen shows them.
std::string Shown(const std::string& text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // AttrMarkAt gives the byte length of a mark starting at `at`, or 0 if there is none. A
        // three-byte mark moves `at` by 2 here, and the loop's increment supplies the third.
        if (const std::size_t mark = AttrMarkAt(text, at); mark > 0)
            at += mark - 1;
        else if (!IsHighlightOn(static_cast<std::uint8_t>(text[at])) &&
                 !IsHighlightOff(static_cast<std::uint8_t>(text[at])))
            shown += text[at];
    }
    return shown;
}

// The places of the characters, asked for or not, leave the rows as they
// are, and each character stands on its row in the column its place names;
// a row's line is that of its first character.
TEST(FlowLayout, PlacesEachCharacterWhereItsRowShowsIt) {
    // The paragraphs cover a tag inside the hang, a highlight over a word too long for narrow
    // rows, block colour marks, and a list item.
    const FlowText paragraphs[] = {
        {{"  -x  alpha beta", "      gamma delta epsilon"}, 6, false},
        {{"\x06"
          "bold words here\x05 end",
          "averyveryverylongword x"},
         0,
         false},
        {{"x"s,
          "\0A\x1e"
          "ab cd\0N\0 ef"s},
         0,
         false},
        {{"- one two three", "  four five"}, 2, false},
    };
    for (const FlowText& paragraph : paragraphs) {
        // Width 5 forces broken words and many rows, while 40 leaves most paragraphs on few rows.
        for (const int width : {5, 9, 14, 40}) {
            SCOPED_TRACE(paragraph.lines[0] + " at " + std::to_string(width));
            // The last argument asks for character places, and asking for them must not change the
            // rows or the line/row maps.
            const FlowRows plain = LayOutFlowRows(paragraph, width, false);
            const FlowRows placed = LayOutFlowRows(paragraph, width, true);
            EXPECT_EQ(plain.rows, placed.rows);
            EXPECT_EQ(plain.lineRows, placed.lineRows);
            EXPECT_EQ(plain.rowLines, placed.rowLines);
            // There is one places list per row.
            ASSERT_EQ(placed.places.size(), placed.rows.size());
            for (std::size_t r = 0; r < placed.rows.size(); ++r) {
                const std::string row = Shown(placed.rows[r]);
                const std::vector<FlowChar>& chars = placed.places[r];
                // A row with no characters maps to line -1.
                EXPECT_EQ(placed.rowLines[r], chars.empty() ? -1 : chars.front().line) << r;
                for (const FlowChar& c : chars) {
                    // c.line indexes the paragraph's lines from 0, and c.place counts from 1 in
                    // that line with codes removed. c.column is a 0-based index into the shown
                    // row, which is checked first with ASSERT_LT so the indexing below stays
                    // inside it.
                    const std::string line =
                        Shown(paragraph.lines[static_cast<std::size_t>(c.line)]);
                    ASSERT_LT(static_cast<std::size_t>(c.column), row.size()) << r;
                    EXPECT_EQ(row[static_cast<std::size_t>(c.column)],
                              line[static_cast<std::size_t>(c.place - 1)])
                        << "row " << r << " column " << c.column;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tome::viewer
