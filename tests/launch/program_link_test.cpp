// The link marker: options, the command and its split, and lines that are
// no link.
#include "launch/program_link.h"

#include <gtest/gtest.h>

#include <string>

#include "support/coded_bytes.h"
#include "support/image_builder.h"

namespace tome::testing {
namespace {

// One row of the marker table: the text given to ParseProgramLink, whether it must be read as a
// link, and the program, parameters and two flags a link must produce. For a non-link the last
// four fields are left empty and are never compared.
struct MarkerCase {
    std::string text;
    bool is_link;
    std::string program, parameters;
    bool no_pause, no_swap;
};

class MarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerTest, ReadsTheMarker) {
    const MarkerCase& c = GetParam();
    launch::ProgramLinkCommand link;
    // This is an ASSERT rather than an EXPECT so that a wrong answer stops the case here, before
    // the fields of a command that was never filled are compared.
    ASSERT_EQ(launch::ParseProgramLink(c.text, link), c.is_link);
    if (!c.is_link) return;
    EXPECT_EQ(link.program, c.program);
    EXPECT_EQ(link.parameters, c.parameters);
    EXPECT_EQ(link.no_pause, c.no_pause);
    EXPECT_EQ(link.no_swap, c.no_swap);
}

// As the rows show, only "[X" at the very first character counts, and the X must be upper-case.
// Options before the colon set the flags. The program name comes back upper-cased, while the
// parameters keep their case and their inner and trailing spaces, and 90 characters of parameters
// come back as 80. A marker with no closing "]" is no link, so "[X:]" fails: its "]" is taken as
// the command.
INSTANTIATE_TEST_SUITE_P(
    Links, MarkerTest,
    ::testing::Values(MarkerCase{"[X:date] Show the date", true, "DATE", "", false, false},
                      MarkerCase{"[X :UNAME -a] Show it", true, "UNAME", "-a", false, false},
                      MarkerCase{"[X:prog   a  b ]", true, "PROG", "a  b ", false, false},
                      MarkerCase{"[X -p -s:edit file] Edit", true, "EDIT", "file", true, true},
                      MarkerCase{"[X-P:edit]", true, "EDIT", "", true, false},
                      MarkerCase{"[X:-P edit]", true, "-P", "edit", false, false},
                      // Only two option slots; a third "-S" is skipped on the way to ":".
                      MarkerCase{"[X -q -p -s:run]", true, "RUN", "", true, false},
                      // The character after ":" belongs to the command, even a "]".
                      MarkerCase{"[X:]a]", true, "]A", "", false, false},
                      MarkerCase{"[X:c:\\dos\\Edit.com Read Me]", true, "C:\\DOS\\EDIT.COM",
                                 "Read Me", false, false},
                      MarkerCase{"[X:run " + std::string(90, 'p') + "]", true, "RUN",
                                 std::string(80, 'p'), false, false},
                      MarkerCase{"[X date]", false, "", "", false, false},
                      MarkerCase{"[X:date", false, "", "", false, false},
                      MarkerCase{"[X:]", false, "", "", false, false},
                      MarkerCase{" [X:date]", false, "", "", false, false},
                      MarkerCase{"[x:date]", false, "", "", false, false}));

TEST(LinkLineTest, ABlockLineOrALineBeyondTheEndIsNoLink) {
    // A plain block line whose unpacked text is "[X:a]".
    std::vector<std::uint8_t> bytes =
        ImageBuilder().Line("[X:date] now").Line(Coded("{0}[{1}X{1}:{1}a{1}]{1}")).Build();
    viewer::ManuscriptImage image(bytes.data());
    viewer::LineDecoder decoder(image);
    EXPECT_TRUE(launch::IsLinkLine(decoder, 1));
    EXPECT_FALSE(launch::IsLinkLine(decoder, 2));
    EXPECT_FALSE(launch::IsLinkLine(decoder, 3));
}

}  // namespace
}  // namespace tome::testing
