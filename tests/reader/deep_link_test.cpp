// Deep links: the options taken from the command line, the section a name
// stands for, and where the manual then opens.
#include "reader/deep_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/image_builder.h"
#include "viewer/section_names.h"

namespace tome::testing {
namespace {

// Sections of two lines each, "caf\x82" being code page 437 for "café".
const std::vector<std::string> kTitles = {
    "Installing", "Install notes", "Caf\x82 & Bar", "Set-up: the basics", "Notes", "Notes", "?!",
};

std::vector<std::uint8_t> Image() {
    ImageBuilder b;
    for (const std::string& title : kTitles) b.Section(title).Lines(2);
    return b.Build();
}

// Anchors are lowercased and turned from code page 437 into UTF-8, with punctuation dropped and
// each space made a hyphen. "Caf\x82 & Bar" loses the "&" but keeps both spaces, which gives "--".
// The second "notes" gets "-1", and "?!", having no letters, gets "section-7" from its number.
TEST(SectionNamesTest, AnchorsAreMadeAsHeadingsGetThemAndToldApart) {
    std::vector<std::uint8_t> bytes = Image();
    const viewer::ManuscriptImage image(bytes.data(), bytes.size());
    EXPECT_EQ(viewer::SectionAnchors(image),
              (std::vector<std::string>{"installing", "install-notes", "caf\xc3\xa9--bar",
                                        "set-up-the-basics", "notes", "notes-1", "section-7"}));
}

// choices lists the sections offered when the name picks none.
struct NameCase {
    const char* name;
    int section;               // 0: none
    std::vector<int> choices;  // when none
};

// A number picks a section only if it lies in 1..7 with nothing after it; otherwise every section
// is offered. A whole title or anchor matches case-insensitively and wins over a prefix. A unique
// prefix picks its section, and a shared prefix offers just the sections it begins. Spaces and
// hyphens are treated alike, as "install n" shows.
TEST(SectionNamesTest, ANameIsANumberATitleAnAnchorOrTheBeginningOfOne) {
    std::vector<std::uint8_t> bytes = Image();
    const viewer::ManuscriptImage image(bytes.data(), bytes.size());
    const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7};
    const NameCase cases[] = {
        {"3", 3, {}},
        {"0", 0, all},
        {"8", 0, all},
        {"2x", 0, all},
        {"INSTALLING", 1, {}},  // whole, though "install" begins two
        {"install", 0, {1, 2}},
        {"install-n", 2, {}},
        {"install n", 2, {}},
        {"CAF\xc3\x89", 3, {}},
        {"set-up-the-basics", 4, {}},
        {"Set-up: the", 4, {}},
        {"notes", 5, {}},  // titles written alike: the first
        {"notes-1", 6, {}},
        {"section-7", 7, {}},
        {"nothing", 0, all},
        {"", 0, all},
    };
    for (const NameCase& c : cases) {
        const viewer::SectionMatch match = viewer::FindSection(image, c.name);
        EXPECT_EQ(match.section, c.section) << c.name;
        EXPECT_EQ(match.choices, c.choices) << c.name;
        // several is true only for a name that begins more than one section, not for one that
        // names nothing, which offers all.
        EXPECT_EQ(match.several, c.choices.size() > 0 && c.choices != all) << c.name;
    }
}

// problem holds only the start of the expected message, which is enough for the overflowing line
// number.
struct OptionsCase {
    std::vector<std::string> arguments;
    std::string section, search;
    long long line;
    std::vector<std::string> rest;
    std::string problem;  // its beginning
};

// Both "--opt value" and "--opt=value" are taken and removed, as is "+N". Arguments that are not
// options stay, in order. A "+" line must be a positive whole number that fits.
TEST(DeepLinkTest, TakesItsOptionsAndLeavesTheRest) {
    const OptionsCase cases[] = {
        {{"--section", "notes", "3"}, "notes", "", 0, {"3"}, ""},
        {{"--section=a b", "--search", "x y"}, "a b", "x y", 0, {}, ""},
        {{"+12", "--search=z"}, "", "z", 12, {}, ""},
        {{"7"}, "", "", 0, {"7"}, ""},
        {{"--section"}, "", "", 0, {"--section"}, "--section needs a value"},
        {{"--search="}, "", "", 0, {}, "--search needs a value"},
        {{"+0"}, "", "", 0, {"+0"}, "+0 is no line number"},
        {{"+1x"}, "", "", 0, {"+1x"}, "+1x is no line number"},
        {{"+99999999999999999999"}, "", "", 0, {"+99999999999999999999"}, "+999"},
    };
    for (const OptionsCase& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        reader::DeepLink link;
        const std::string problem = reader::TakeDeepLink(arguments, link);
        SCOPED_TRACE(c.arguments[0]);
        // The emptiness check is needed because every string starts with "", so an expected
        // success would otherwise pass on any message.
        EXPECT_TRUE(problem.starts_with(c.problem) && problem.empty() == c.problem.empty())
            << problem;
        // On an error only the message is checked; the link and arguments are not compared.
        if (!problem.empty()) continue;
        EXPECT_EQ(link.section, c.section);
        EXPECT_EQ(link.search, c.search);
        EXPECT_EQ(link.line, c.line);
        EXPECT_EQ(arguments, c.rest);
    }
}

// An empty string means the link resolved and place was filled. A message lists each section as
// its number, anchor and title.
TEST(DeepLinkTest, ABadNameOrLineListsTheChoices) {
    std::vector<std::uint8_t> bytes = Image();
    const viewer::ManuscriptImage image(bytes.data(), bytes.size());
    reader::StartPlace place;
    EXPECT_EQ(reader::ResolveDeepLink({"inst", "", 0}, image, place),
              "\"inst\" begins more than one section:\n"
              "  1  installing  Installing\n"
              "  2  install-notes  Install notes\n");
    EXPECT_TRUE(reader::ResolveDeepLink({"zz", "", 0}, image, place)
                    .starts_with("no section \"zz\"; the sections are:\n  1  installing"));
    // Seven sections of two lines give 14 lines, so 15 is out of range.
    EXPECT_EQ(reader::ResolveDeepLink({"", "", 15}, image, place),
              "no line 15: the manual has lines 1 to 14");
    // "caf" begins only section 3, whose first line is 5.
    ASSERT_EQ(reader::ResolveDeepLink({"caf", "x", 0}, image, place), "");
    EXPECT_EQ(place.top, 5);
    EXPECT_EQ(place.section, 3);
    EXPECT_EQ(place.search, "x");
    // A line given with a section wins.
    ASSERT_EQ(reader::ResolveDeepLink({"caf", "", 14}, image, place), "");
    EXPECT_EQ(place.top, 14);
}

}  // namespace
}  // namespace tome::testing
