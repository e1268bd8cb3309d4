// Character widths, case folding and grapheme clusters from the Unicode
// tables.
#include "text/unicode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "text/utf8.h"

namespace tome::text {
namespace {

// The expected widths, folds and breaks in this file assume these table contents.
TEST(Unicode, TablesComeFromUnicode15) {
    EXPECT_STREQ(UnicodeVersion(), "15.0.0");
}

TEST(CellWidth, ByTheCharactersKind) {
    // Marks, joiners, variation selectors and U+200B take 0 columns. East Asian wide characters
    // and emoji-presentation characters take 2. Controls such as tab, DEL and U+0085 give -1.
    // U+2764 stays 1, while U+2614 is 2.
    const std::pair<char32_t, int> cases[] = {
        {U'A', 1},      {U'~', 1},      {U'é', 1},       {U'ß', 1},      {U'Ж', 1},
        {U'\u0301', 0}, {U'\u20DD', 0}, {U'\u200D', 0},  {U'\uFE0F', 0}, {U'\u200B', 0},
        {U'\u00AD', 1}, {U'中', 2},     {U'\u3000', 2},  {U'ア', 2},     {U'한', 2},
        {U'Ａ', 2},     {U'😀', 2},      {U'\u2614', 2},  {U'\u2764', 1}, {U'\U0001F1E6', 2},
        {U'\t', -1},    {U'\x7F', -1},  {U'\u0085', -1}, {U'\u302A', 0}, {U'\U00020000', 2},
    };
    for (auto [ch, width] : cases)
        EXPECT_EQ(CellWidth(ch), width) << "U+" << std::hex << static_cast<unsigned>(ch);
}

TEST(FoldCase, FoldsFullyWithoutTurkicRules) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Übermaß", "übermass"},
        {"ÜBERMASS", "übermass"},
        {"ẞ", "ss"},
        {"ΣΊΣΥΦΟΣ σίσυφος", "σίσυφοσ σίσυφοσ"},
        {"МОСКВА Москва", "москва москва"},
        {"I İ ı", "i i\u0307 ı"},
        {"ǅ", "ǆ"},
        {"ﬃ", "ffi"},
        {"x\xC0y", "x\xC0y"},  // malformed bytes kept
    };
    for (auto [text, folded] : cases) EXPECT_EQ(FoldCase(text), folded) << text;
    // The single-character form returns a count with its characters, and ß yields two of them.
    const FoldedCase sharp_s = FoldCase(U'ß');
    ASSERT_EQ(sharp_s.count, 2);
    EXPECT_EQ(sharp_s.chars[0], U's');
    EXPECT_EQ(sharp_s.chars[1], U's');
}

TEST(CharactersFoldingTo, AreEveryCharacterWhoseFoldingHoldsIt) {
    struct Case {
        char32_t ch;
        std::u32string_view among, not_among;
    } cases[] = {
        {U's', U"Sßſẞﬅﬆ", U"sŞšΣ"},  // a sequence with it in, never a marked letter
        {U'k', U"K\u212A", U"kķ"},  {U'σ', U"Σς", U"σs"},
        {U'i', U"Iİ", U"ıi"},  // the dotted capital folds to i and a dot
        {U'\u0307', U"İ", U"i"},    {U'ж', U"Ж", U"ж"},
        {U'中', U"", U"中"},        {0, U"", U"A"},  // the folds' unused places are not a character
    };
    for (const Case& c : cases) {
        const std::u32string found = CharactersFoldingTo(c.ch);
        SCOPED_TRACE(::testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.ch));
        // Characters whose folding contains c.ch are expected, such as ß for s. Characters folding
        // to a different letter, such as š, are not. Asking for 0 must not match the fold table's
        // unused places.
        for (const char32_t e : c.among) EXPECT_NE(found.find(e), std::u32string::npos);
        for (const char32_t e : c.not_among) EXPECT_EQ(found.find(e), std::u32string::npos);
    }
    EXPECT_TRUE(CharactersFoldingTo(U'中').empty());
}

TEST(ComposeCharacters, JoinsWhatCanonicalCompositionJoins) {
    const struct {
        char32_t first, second, composed;
    } cases[] = {
        {U'e', U'\u0301', U'é'},
        {U'a', U'\u0323', U'\u1EA1'},
        {U'\u1EA1', U'\u0302', U'\u1EAD'},
        {U'Е', U'\u0308', U'Ё'},
        {U'x', U'\u0301', 0},
        {U'\u0915', U'\u093C', 0},  // excluded from composition
        {U'\u0301', U'e', 0},
    };
    // The pairs are order-sensitive, since a mark before its base gives 0. 0 also comes back when
    // no precomposed form exists or the pair is excluded from composition.
    for (const auto& c : cases)
        EXPECT_EQ(ComposeCharacters(c.first, c.second), c.composed)
            << std::hex << static_cast<unsigned>(c.first) << " " << static_cast<unsigned>(c.second);
}

TEST(ClusterWidth, IsTheBasesWidthOrTheEmojiForms) {
    // A trailing mark keeps the base's width. U+FE0F widens U+2764 to 2 but leaves a to 1. A
    // joined family, a flag pair and a Hangul L V T sequence each count as one cluster of 2. A
    // lone mark is 0.
    const std::pair<std::string_view, int> cases[] = {
        {"e\u0301", 1},
        {"中\u0301", 2},
        {"\u2764", 1},
        {"\u2764\uFE0F", 2},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 2},
        {"\U0001F1E9\U0001F1EA", 2},
        {"\u1100\u1161\u11A8", 2},
        {"\u0301", 0},
        {"a\uFE0F", 1},
    };
    for (auto [cluster, width] : cases) {
        EXPECT_EQ(ClusterWidth(cluster), width) << cluster;
        // NextCluster measuring from 0 must give the same width as ClusterWidth.
        EXPECT_EQ(NextCluster(cluster, 0).width, width) << cluster;
    }
}

TEST(TextColumns, CountsClustersAndCutsNeverSplitOne) {
    EXPECT_EQ(TextColumns("Gr\u00FC\u00DFe"), 5);
    // Three wide characters give 6, the space gives 1, and e with its mark counts as one column,
    // for 8.
    EXPECT_EQ(TextColumns("\u65E5\u672C\u8A9E e\u0301"), 8);
    // Cutting 5 columns of "日本語": the third wide character would cross.
    EXPECT_EQ(CutToColumns("\u65E5\u672C\u8A9E", 5), 6u);
    // The result is a byte length, so e with its two-byte mark is kept whole at 3 bytes.
    EXPECT_EQ(CutToColumns("e\u0301x", 1), 3u);
    // A limit beyond the text returns the whole text's length.
    EXPECT_EQ(CutToColumns("abc", 10), 3u);
}

// Unicode's own conformance cases: "÷ 0020 × 0308 ÷ 0020 ÷" lists the code
// points of a text with a break (÷) or none (×) between them.
TEST(NextGraphemeBoundary, PassesUnicodesConformanceTest) {
    const std::string path = TOME_UNICODE_DATA "/auxiliary/GraphemeBreakTest.txt";
    std::ifstream file(path);
    // TOME_UNICODE_DATA comes from the build; the test is skipped when the file cannot be opened.
    if (!file) GTEST_SKIP() << path << " is missing (Debian's unicode-data)";
    int tested = 0;
    for (std::string line; std::getline(file, line);) {
        // Text after '#' is a comment, and lines left empty are skipped.
        line = line.substr(0, line.find('#'));
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::string text, field;
        std::vector<std::size_t> breaks;
        while (fields >> field) {
            // A break is recorded as the UTF-8 byte length built so far, so breaks are byte
            // offsets comparable with NextGraphemeBoundary. Fields other than ÷ and × are
            // hexadecimal code points.
            if (field == "÷")
                breaks.push_back(text.size());
            else if (field != "×")
                AppendUtf8(text, static_cast<char32_t>(std::stoul(field, nullptr, 16)));
        }
        // Every test line opens with ÷, so the expected breaks begin with 0 as well.
        std::vector<std::size_t> found = {0};
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = NextGraphemeBoundary(text, at);
            // The walk that measures as it goes ends there too, with the
            // cluster's width.
            const ClusterExtent extent = NextCluster(text, at);
            EXPECT_EQ(extent.end, end) << line;
            EXPECT_EQ(extent.width, ClusterWidth(text.substr(at, end - at))) << line;
            found.push_back(at = end);
        }
        EXPECT_EQ(found, breaks) << line;
        ++tested;
    }
    // Guards against a file that opens but yields too few cases.
    EXPECT_GT(tested, 600);
}

TEST(NextGraphemeBoundary, AMalformedStretchIsAClusterOfItsOwn) {
    const std::string text = "e\xCC\x81\xE2\x96\xC3\xA9";
    // e with its two-byte mark ends at 3, the cut-off three-byte sequence E2 96 is one cluster
    // ending at 5, and é ends at 7.
    EXPECT_EQ(NextGraphemeBoundary(text, 0), 3u);
    EXPECT_EQ(NextGraphemeBoundary(text, 3), 5u);
    EXPECT_EQ(NextGraphemeBoundary(text, 5), 7u);
}

// Letters end their clusters at once unless a mark follows; overlong forms,
// surrogates and stray bytes stay malformed.
TEST(NextCluster, LettersAloneMarkedOrBesideMalformedBytes) {
    struct Case {
        std::string_view text;
        std::vector<std::size_t> ends;
        std::vector<int> widths;
    };
    // Each case lists the cluster end offsets and widths. \r\n is one cluster of width -1. Each
    // byte of an overlong form or a surrogate is its own cluster of width 1. A stray continuation
    // byte stands alone, and a truncated sequence at the end forms a single cluster.
    const Case cases[] = {
        {"\xD0\xB8\xD0\xB9x", {2, 4, 5}, {1, 1, 1}},
        {" \xD0\xB8x\xCC\x81\r\n", {1, 3, 6, 8}, {1, 1, 1, -1}},
        {"\xD0\xB8\xCC\x86x", {4, 5}, {1, 1}},
        {"\xE4\xB8\xAD\xE6\x96\x87", {3, 6}, {2, 2}},
        {"\xE4\xB8\xAD\xEF\xB8\x8F", {6}, {2}},
        {"\xE0\x90\xB0\xD0\xB8", {1, 2, 3, 5}, {1, 1, 1, 1}},
        {"\xED\xA0\x80x", {1, 2, 3, 4}, {1, 1, 1, 1}},
        {"\xD0\xB8\x80", {2, 3}, {1, 1}},
        {"\xD0\xB8\xE4\xB8", {2, 4}, {1, 1}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> ends;
        std::vector<int> widths;
        for (std::size_t at = 0; at < c.text.size();) {
            const ClusterExtent extent = NextCluster(c.text, at);
            // At every step the boundary walk and the measuring walk must agree.
            EXPECT_EQ(NextGraphemeBoundary(c.text, at), extent.end) << c.text;
            ends.push_back(at = extent.end);
            widths.push_back(extent.width);
        }
        EXPECT_EQ(ends, c.ends) << c.text;
        EXPECT_EQ(widths, c.widths) << c.text;
    }
}

}  // namespace
}  // namespace tome::text
