// A Unicode manual's text for the printer and for a file: what each
// character becomes, and what is counted and said of it.
#include "output/code_page.h"

#include <gtest/gtest.h>

#include <string>

#include "output/send_to_file.h"
#include "platform/dos_files.h"

namespace tome::testing {
namespace {

struct PlaceCase {
    const char* name;
    std::string utf8, codes;
    int folded, replaced;
};

class CodePageTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(CodePageTest, PlacesEachCharacterOnceAndCountsWhatChanged) {
    const PlaceCase& c = GetParam();
    std::string out = "x";
    output::Placements placed{1, 1};  // counts run on from line to line
    output::AppendInCodePage(c.utf8, out, placed);
    EXPECT_EQ(out, "x" + c.codes);
    EXPECT_EQ(placed.folded, 1 + c.folded);
    EXPECT_EQ(placed.replaced, 1 + c.replaced);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageTest,
    ::testing::Values(PlaceCase{"AsciiAndHighlightCodesStay", "a\x06 b\x05~", "a\x06 b\x05~", 0, 0},
                      PlaceCase{"ExactPlaces", "Übermaß ½",
                                "\x9a"
                                "berma\xe1 \xab",
                                0, 0},
                      PlaceCase{"Folded", "ŁÓDŹ – ok", "LODZ - ok", 4, 0},
                      PlaceCase{"MarksDroppedFromTheirLetter", "e\u0301!", "e!", 1, 0},
                      PlaceCase{"WideCharacterIsOneMark", "日本", "\xfe\xfe", 0, 2},
                      PlaceCase{"MalformedBytes", "a\xc3(", "a\xfe(", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePageTest, TheNoteSaysWhatWasPlaced) {
    EXPECT_EQ(output::PlacementsNote({0, 0}), "");
    EXPECT_EQ(output::PlacementsNote({1, 0}), "1 character folded");
    EXPECT_EQ(output::PlacementsNote({12, 3}), "12 characters folded, 3 replaced");
    EXPECT_EQ(output::PlacementsNote({0, 2}), "2 characters replaced");
}

TEST(FileLineTest, AUnicodeManualIsWrittenInUtf8WithTheHostsLineEnds) {
    const std::string end(platform::kHostLineEnd);
    struct Case {
        std::string text;
        output::OutputKind kind;
        output::FileCoding coding;
        std::string bytes;
    } cases[] = {
        // In UTF-8 the page-break mark is the byte 0xFF, and a tilde a tilde.
        {"\x06Grüße\x05 \xff~\x07\x0c", output::OutputKind::kText, output::FileCoding::kUtf8,
         "<Grüße> ~•"
         " " +
             end},
        // A block line's characters come in UTF-8 already, a cluster as any.
        {"╔═•日 ", output::OutputKind::kBlock, output::FileCoding::kUtf8, "╔═•日 " + end},
        // The code page form keeps its bytes and CR LF.
        {"\x06\x81\x05~\x07", output::OutputKind::kText, output::FileCoding::kCodePage,
         "<\x81>\x07\r\n"},
    };
    for (const Case& c : cases) {
        std::string out;
        output::AppendFileLine(c.text, c.kind, c.coding, out);
        EXPECT_EQ(out, c.bytes) << c.text;
    }
}

}  // namespace
}  // namespace tome::testing
