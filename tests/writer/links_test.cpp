// Links between sections, web addresses and subsections: how the source
// writes them, how the large form carries them, what the check refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "viewer/image.h"
#include "viewer/image_check.h"
#include "viewer/section_names.h"
#include "writer/bind/web_page.h"
#include "writer/import/import_writer.h"
#include "writer/source/anchors.h"
#include "writer/source/source_dump.h"
#include "writer_helpers.h"

namespace tome::writer {
namespace {

using testing::BindUnicode;
using testing::MustBind;
using viewer::ImageForm;
using viewer::LineLink;
using viewer::ManuscriptImage;

const char kLinked[] =
    "@section Getting started\n"
    "See {link options}the options{/link}, {b}or{/b}{x09}{link #getting-started}here{/link}.\n"
    "@subsection Fine points\n"
    "{link https://example.org/a}The site{/link} and {link opts}again\n"
    "@section Options\n"
    "@anchor opts\n"
    "x\n";

TEST(SectionLinks, TheLargeFormCarriesLevelsAndLinks) {
    std::string failure;
    std::vector<std::uint8_t> bytes = MustBind(kLinked, failure);
    ASSERT_EQ(failure, "");
    const ManuscriptImage image(bytes.data(), bytes.size());
    ASSERT_EQ(image.form(), ImageForm::kLarge);
    EXPECT_EQ(viewer::CheckImage(bytes.data(), bytes.size()), "");
    EXPECT_EQ(image.sectionLevel(1), 1);
    EXPECT_EQ(image.sectionLevel(2), 2);
    EXPECT_EQ(image.sectionLevel(3), 1);
    // Places count the characters of the line's text: a highlight switch
    // none, a tab eight; a link left open ends with its line.
    struct Expected {
        viewer::LineNumber line;
        int place, length;
        viewer::LineNumber section;
        std::string address;
    };
    const Expected expected[] = {{1, 5, 11, 3, ""},
                                 {1, 28, 4, 1, ""},
                                 {2, 1, 8, 0, "https://example.org/a"},
                                 {2, 14, 5, 3, ""}};
    ASSERT_EQ(image.linkCount(), 4);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const LineLink link = image.link(k);
        const Expected& e = expected[k - 1];
        EXPECT_EQ(link.line, e.line);
        EXPECT_EQ(link.place, e.place);
        EXPECT_EQ(link.length, e.length);
        EXPECT_EQ(link.section, e.section);
        EXPECT_EQ(link.address, e.address);
    }
    EXPECT_EQ(image.FirstLinkFrom(2), 3);
    EXPECT_EQ(image.FirstLinkFrom(3), 5);
}

TEST(SectionLinks, AManuscriptWithoutLinksOrSubsectionsKeepsItsForm) {
    std::string failure;
    std::vector<std::uint8_t> bytes = MustBind("@section A\nx\n@section B\ny\n", failure);
    ASSERT_EQ(failure, "");
    EXPECT_EQ(ManuscriptImage(bytes.data(), bytes.size()).form(), ImageForm::kStandard);
    bytes = MustBind("@subsection A\nx\n", failure);
    ASSERT_EQ(failure, "");
    EXPECT_EQ(ManuscriptImage(bytes.data(), bytes.size()).form(), ImageForm::kLarge);
}

TEST(SectionLinks, TheDumpBindsToTheSameImage) {
    std::string failure;
    const std::vector<std::uint8_t> bytes = MustBind(kLinked, failure);
    ASSERT_EQ(failure, "");
    std::string source, error;
    ASSERT_TRUE(DumpSource(bytes.data(), bytes.size(), source, error)) << error;
    EXPECT_NE(source.find("@subsection Fine points\n"), std::string::npos);
    EXPECT_EQ(MustBind(source, failure), bytes) << failure << source;
}

// In a Unicode manual a link's place counts the line's characters as the
// reader draws them: a wide one, a letter with its mark, an emoji with its
// modifier are one each, a tab eight; the dump puts the link back there.
TEST(SectionLinks, AUnicodeLinePlacesLinksByCharacters) {
    std::string failure;
    const std::vector<std::uint8_t> bytes = BindUnicode(
        "@section A\n\xe8\xaa\x9e cafe\xcc\x81 x{x09}\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd "
        "{link https://example.org/}site{/link} end "
        "{link https://example.org/b}e\xcc\x81t\xc3\xa9{/link}\n",
        failure);
    ASSERT_EQ(failure, "");
    const ManuscriptImage image(const_cast<std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(image.IsUnicode());
    ASSERT_EQ(image.linkCount(), 2);
    EXPECT_EQ(image.link(1).place, 19);
    EXPECT_EQ(image.link(1).length, 4);
    EXPECT_EQ(image.link(2).place, 28);
    EXPECT_EQ(image.link(2).length, 3);
    // The web page's text puts each link over the same characters.
    const std::string page = WebPage(bytes);
    EXPECT_NE(page.find("\xf0\x9f\x8f\xbd <a href=\"https://example.org/\">site</a> end "
                        "<a href=\"https://example.org/b\">e\xcc\x81t\xc3\xa9</a>\n"),
              std::string::npos);
    std::string source, error;
    ASSERT_TRUE(DumpSource(bytes.data(), bytes.size(), source, error)) << error;
    EXPECT_NE(source.find(" {link https://example.org/}site{/link} end"), std::string::npos)
        << source;
    EXPECT_EQ(BindUnicode(source, failure), bytes) << failure << source;
}

// A damaged link table is refused with what is wrong, before the reader
// follows a link out of the manuscript.
TEST(SectionLinks, TheCheckRefusesADamagedLinkTable) {
    std::string failure;
    const std::vector<std::uint8_t> bound = MustBind(kLinked, failure);
    ASSERT_EQ(failure, "");
    const std::size_t table =
        ManuscriptImage(const_cast<std::uint8_t*>(bound.data()), bound.size()).LinkTableAt();
    const std::size_t links = table + viewer::large::kLevels + 3;  // three sections' levels
    struct Damage {
        std::size_t at;
        std::uint8_t value;
        const char* fault;
    };
    const Damage damages[] = {
        {table + viewer::large::kLevels + 1, 4, "section 2 has the level 4"},
        {links + 8, 9, "leads to section 9, which does not exist"},
        {links, 7, "stands on line 7, outside 1..3"},
        {links + 4, 0, "runs outside the line"},
        {links + viewer::large::kLinkEntrySize + 4, 2, "is not behind link 1"},
        {links + 2 * viewer::large::kLinkEntrySize + 8, 40, "web address outside the link table"},
        {table + viewer::large::kLinkCount, 5, "counts make"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.fault);
        std::vector<std::uint8_t> bytes = bound;
        bytes[d.at] = d.value;
        EXPECT_NE(viewer::CheckImage(bytes.data(), bytes.size()).find(d.fault), std::string::npos)
            << viewer::CheckImage(bytes.data(), bytes.size());
        EXPECT_NE(viewer::CheckImageFrame(bytes.data(), bytes.size()), "");
    }
}

TEST(SectionLinks, AnchorsFollowTheWebPageRules) {
    const std::pair<const char*, const char*> cases[] = {
        {"Hello, World!", "hello-world"},
        {"API: fs.read(path)", "api-fsreadpath"},
        {"snake_case and-dash", "snake_case-and-dash"},
        {"Ünïcode Straße", "ünïcode-strasse"},
        {"  two  blanks", "--two--blanks"},
    };
    for (const auto& [heading, anchor] : cases) EXPECT_EQ(AnchorOf(heading), anchor) << heading;
    AnchorNames names;
    EXPECT_EQ(names.Add("Intro"), "intro");
    EXPECT_EQ(names.Add("Intro-1"), "intro-1");
    EXPECT_EQ(names.Add("Intro"), "intro-2");
    EXPECT_EQ(names.Add("intro"), "intro-3");
}

// A name made unique that a later heading has as its own: the link, the
// reader's deep link and the web page's anchor all mean one section by it.
TEST(SectionLinks, ALinkAndADeepLinkNameTheSameSection) {
    std::string failure;
    std::vector<std::uint8_t> bytes = MustBind(
        "@section Intro\n{link intro}a{/link} {link intro-1}b{/link} {link intro-1-1}c{/link}\n"
        "@section Intro\nx\n@section Intro-1\ny\n",
        failure);
    ASSERT_EQ(failure, "");
    const ManuscriptImage image(bytes.data(), bytes.size());
    const std::vector<std::string> anchors = viewer::SectionAnchors(image);
    EXPECT_EQ(anchors, (std::vector<std::string>{"intro", "intro-1", "intro-1-1"}));
    ASSERT_EQ(image.linkCount(), 3);
    for (int k = 1; k <= 3; ++k) {
        const viewer::LineNumber section = image.link(k).section;
        EXPECT_EQ(section, k);
        EXPECT_EQ(viewer::FindSection(image, anchors[static_cast<std::size_t>(k - 1)]).section,
                  section);
    }
}

// What a Markdown document's links and headings become: every heading's
// anchor leads to the section it starts or stands in, the title's to the
// first, whatever the title was cut to.
TEST(SectionLinks, MarkdownLinksFindTheirHeadings) {
    const std::string document =
        "# Tool\n\nSee [a](#tool), [b](#setup), [c](#setup-1), [d](#deep-detail) and "
        "[e](#a-very-long-heading-that-is-cut-to-forty-characters-here).\n\n"
        "## Setup\n\nx\n\n### Setup\n\ny\n\n#### Deep detail\n\nz\n\n"
        "## A very long heading that is cut to forty characters here\n\n"
        "[Web](https://example.org/) and [a file](other.md).\n";
    Imported imported;
    Diagnostics errors;
    ASSERT_TRUE(ImportMarkdown(document, "m.md", 0, imported, errors));
    std::string failure;
    const std::vector<std::uint8_t> bytes = MustBind(imported.source, failure);
    ASSERT_EQ(failure, "") << imported.source;
    const ManuscriptImage image(const_cast<std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(image.sectionCount(), 3);
    EXPECT_EQ(image.sectionLevel(2), 2);
    ASSERT_EQ(image.linkCount(), 6);
    const viewer::LineNumber targets[] = {1, 1, 2, 2, 3, 0};
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(image.link(k).section, targets[k - 1]) << k;
    EXPECT_EQ(image.link(6).address, "https://example.org/");

    // With the depth at "##", "###" is a line in its section again.
    Imported shallow;
    ASSERT_TRUE(ImportMarkdown(document, "m.md", 0, shallow, errors, 2));
    EXPECT_EQ(shallow.source.find("@subsection"), std::string::npos);
    EXPECT_NE(shallow.source.find("{link setup}c{/link}"), std::string::npos);
}

// A heading's anchor is made of its words as a web page shows them, and an
// HTML anchor names the section of the heading it stands in or just before;
// one in the text names the section it stands in.
TEST(SectionLinks, MarkdownAnchorsAreFoundAsAWebPageFindsThem) {
    const std::pair<const char*, viewer::LineNumber> cases[] = {
        {"one-code-em-alt", 1}, {"linked", 2}, {"intro", 3}, {"1-introduction", 3},
        {"block", 4},           {"inline", 4}, {"alone", 5},
    };
    std::string document = "# Tool\n\n";
    for (const auto& [anchor, section] : cases)
        document += "[" + std::string(anchor) + "](#" + anchor + ")\n";
    document +=
        "\n## One `code` *em* ![alt](i.png)\n\nx\n\n## [Linked](./other.md)\n\nx\n\n"
        "## <a id=\"intro\">1.</a> Introduction\n\nx\n\n<a name=\"block\" />\n\n## Block\n\n"
        "x <a id='inline'></a>in the text.\n\n<a id=\"alone\"></a>\n\n### Alone\n\ny\n";
    Imported imported;
    Diagnostics errors;
    ASSERT_TRUE(ImportMarkdown(document, "m.md", 0, imported, errors));
    for (const Diagnostic& warning : imported.warnings)
        EXPECT_EQ(warning.message.find("anchor"), std::string::npos) << FormatDiagnostic(warning);
    std::string failure;
    const std::vector<std::uint8_t> bytes = MustBind(imported.source, failure);
    ASSERT_EQ(failure, "") << imported.source;
    const ManuscriptImage image(const_cast<std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(image.sectionCount(), 5);
    ASSERT_EQ(image.linkCount(), static_cast<int>(std::size(cases)));
    for (int k = 1; k <= image.linkCount(); ++k)
        EXPECT_EQ(image.link(k).section, cases[k - 1].second) << cases[k - 1].first;
}

// A document is bound though one of its links names an anchor the import
// cannot place: the link is a warning at its place and its words stay.
TEST(SectionLinks, AMarkdownLinkToNoHeadingIsAWarningWhereItStands) {
    Imported imported;
    Diagnostics errors;
    ASSERT_TRUE(
        ImportMarkdown("# T\n\n## A\n\nGo [there](#nowhere) now.\n", "m.md", 0, imported, errors));
    EXPECT_EQ(errors.size(), 0u);
    ASSERT_EQ(imported.warnings.size(), 1u);
    EXPECT_EQ(FormatDiagnostic(imported.warnings[0]),
              "m.md:5:5: no heading has the anchor #nowhere; its words stay as text");
    EXPECT_NE(imported.source.find("Go there now."), std::string::npos);
    std::string failure;
    MustBind(imported.source, failure);
    EXPECT_EQ(failure, "");
}

// The front block passes the author's lines on as they stand: letters there
// that look like the import's own link marks are the author's text.
TEST(SectionLinks, TheFrontBlocksTextIsNoLinkMark) {
    const std::string_view cases[] = {
        "@title {link #le x\n\n# T\n\n## A\n\n[a](#t)\n",
        "@title {link #99}x\n\n# T\n\n## A\n\n[a](#a)\n",
    };
    for (const std::string_view document : cases) {
        Imported imported;
        Diagnostics errors;
        EXPECT_NO_THROW(ImportMarkdown(document, "m.md", 0, imported, errors)) << document;
    }
}

}  // namespace
}  // namespace tome::writer
