// A paragraph of flowing text filled into rows at a width.
#include "viewer/flow_layout.h"

#include <gtest/gtest.h>

namespace tome::viewer {
namespace {

TEST(FlowLayout, FillsRowsWithWholeWordsUnderTheHang) {
    const struct {
        const char* what;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LayOutFlow(c.paragraph, c.width), c.rows);
    }
}

}  // namespace
}  // namespace tome::viewer
