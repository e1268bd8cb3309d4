// Flowing text: the paragraphs the source marks, the imports find and the
// large form carries for the reader to lay out at its width.
#include <gtest/gtest.h>

#include <vector>

#include "viewer/image.h"
#include "viewer/image_check.h"
#include "writer/import/import_writer.h"
#include "writer/source/source_dump.h"
#include "writer_helpers.h"

namespace tome::writer {
namespace {

using viewer::FlowParagraph;
using viewer::ManuscriptImage;

struct Paragraph {
    int first, lines, hang;
    bool operator==(const Paragraph&) const = default;
};

std::vector<Paragraph> FlowsOf(std::vector<std::uint8_t>& image) {
    const ManuscriptImage m(image.data(), image.size());
    std::vector<Paragraph> flows;
    for (viewer::LineNumber k = 1; k <= m.flowCount(); ++k) {
        const FlowParagraph p = m.flow(k);
        flows.push_back({static_cast<int>(p.first), static_cast<int>(p.lines), p.hang});
    }
    return flows;
}

// What each source makes flow; the image passes the check, its dump binds
// to the same bytes, and the reader finds each line's paragraph.
TEST(FlowingText, TheSourceMarksParagraphsThatTheImageCarries) {
    const struct {
        const char* source;
        std::vector<Paragraph> flows;
    } cases[] = {
        // An empty line ends the paragraph.
        {"@flow\na b\nc d\n\nafter\n", {{1, 2, 0}}},
        {"@flow 2\n- one\n  two\n@flow 2\n- three\nplain\n", {{1, 2, 2}, {3, 2, 2}}},
        // A block line belongs to it; "@flow end" and other directives end it.
        {"@flow\nx\n@block ab\ny\n@flow end\nz\n", {{1, 3, 0}}},
        {"@flow\nx\n@section S\ny\n", {{1, 1, 0}}},
        // A comment does not.
        {"@flow 3\nx\n@# note\ny\n", {{1, 2, 3}}},
        // A paragraph without lines is none.
        {"@flow\n@section S\nx\n@flow\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::string failure;
        std::vector<std::uint8_t> image = testing::MustBind(c.source, failure);
        ASSERT_EQ(failure, "");
        ASSERT_EQ(viewer::CheckImage(image.data(), image.size()), "");
        EXPECT_EQ(FlowsOf(image), c.flows);
        EXPECT_EQ(viewer::FormOf(image.data(), image.size()) == viewer::ImageForm::kStandard,
                  c.flows.empty());
        const ManuscriptImage m(image.data(), image.size());
        for (const Paragraph& p : c.flows) {
            EXPECT_EQ(m.flow(m.FlowOf(p.first + p.lines - 1)).first, p.first);
            const viewer::LineNumber after = m.FlowOf(p.first + p.lines);
            EXPECT_TRUE(after == 0 || m.flow(after).first == p.first + p.lines);
        }
        std::string dumped, error;
        ASSERT_TRUE(DumpSource(image.data(), image.size(), dumped, error)) << error;
        EXPECT_EQ(testing::MustBind(dumped, failure), image) << dumped;
    }
}

TEST(FlowingText, AHangingIndentMustFitALine) {
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"@flow 255\nx\n", "m.txt:1:7: a hanging indent of 255 columns; the limit is 254"},
        {"@flow two\nx\n", "m.txt:1:7: a number was expected"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> image;
        const std::vector<Diagnostic> errors = testing::TryBind(c.source, image);
        ASSERT_EQ(errors.size(), 1u) << c.source;
        EXPECT_EQ(FormatDiagnostic(errors[0]), c.error);
    }
}

// A flow table that does not fit its lines or its image is refused.
TEST(FlowingText, TheCheckRefusesADamagedFlowTable) {
    std::string failure;
    const std::vector<std::uint8_t> bound = testing::MustBind("@flow\na\nb\n\n@flow\nc\n", failure);
    ASSERT_EQ(failure, "");
    const std::size_t entries = bound.size() - 2 * viewer::large::kFlowEntrySize;
    const struct {
        const char* what;
        std::size_t at;
        std::uint8_t value;
        const char* fault;
    } cases[] = {
        {"overlapping", entries + viewer::large::kFlowEntrySize, 2,
         "flowing paragraph 2 (lines 2, 1 of them) is not behind the one before it inside "
         "lines 1..4"},
        {"past the last line", entries + viewer::large::kFlowEntrySize + 4, 2,
         "flowing paragraph 2 (lines 4, 2 of them) is not behind the one before it inside "
         "lines 1..4"},
        {"empty", entries + 4, 0,
         "flowing paragraph 1 (lines 1, 0 of them) is not behind the one before it inside "
         "lines 1..4"},
        {"before the first line", entries, 0,
         "flowing paragraph 1 (lines 0, 2 of them) is not behind the one before it inside "
         "lines 1..4"},
        {"running past the last long", entries + 7, 0xFF,
         "flowing paragraph 1 (lines 1, 4278190082 of them) is not behind the one before it "
         "inside lines 1..4"},
        {"hanging by a whole line", entries + viewer::large::kFlowEntrySize + 8, 255,
         "flowing paragraph 2 hangs by 255 columns"},
        {"counting more than it holds", entries - 4, 3,
         "the large image's counts make 854 bytes, but it has 845"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> image = bound;
        image[c.at] = c.value;
        EXPECT_EQ(viewer::CheckImage(image.data(), image.size()), c.fault);
        EXPECT_EQ(viewer::CheckImageFrame(image.data(), image.size()), c.fault);
    }
}

// The check takes the flow table in four stretches side by side: a fault is
// named wherever it stands, at either end of a stretch, where one stretch
// meets the next or behind the last row, whichever part of the entry it
// damages.
TEST(FlowingText, TheCheckNamesAFlowFaultWhereverItStands) {
    constexpr int kParagraphs = 20;
    std::string source;
    for (int k = 1; k <= kParagraphs; ++k)
        source += "@flow\nline " + std::to_string(k) + "\nmore\n\n";
    std::string failure;
    const std::vector<std::uint8_t> bound = testing::MustBind(source, failure);
    ASSERT_EQ(failure, "");
    ASSERT_EQ(viewer::CheckImage(bound.data(), bound.size()), "");
    const std::size_t entries = bound.size() - kParagraphs * viewer::large::kFlowEntrySize;
    const struct {
        const char* what;
        std::size_t at;  // in the entry
        std::uint8_t value;
    } damages[] = {{"before the line it may start at", 0, 0},
                   {"empty", 4, 0},
                   {"running past the last line", 7, 0xFF},
                   {"hanging by a whole line", 8, 255}};
    for (const auto& d : damages) {
        for (const int k : {1, 4, 5, 8, 9, 13, 16, 17, kParagraphs}) {
            SCOPED_TRACE(std::string(d.what) + " " + std::to_string(k));
            std::vector<std::uint8_t> image = bound;
            image[entries + viewer::large::kFlowEntrySize * (k - 1) + d.at] = d.value;
            const std::string fault = viewer::CheckImage(image.data(), image.size());
            EXPECT_TRUE(fault.starts_with("flowing paragraph " + std::to_string(k) + " ")) << fault;
            EXPECT_EQ(viewer::CheckImageFrame(image.data(), image.size()), fault);
        }
    }
}

// The flow directives of an import, with the lines they stand before.
std::string Flows(const std::string& source) {
    std::string kept;
    bool keep_next = false;
    for (std::size_t at = 0; at < source.size();) {
        const std::size_t end = source.find('\n', at) + 1;
        const std::string line = source.substr(at, end - at);
        if (line.starts_with("@flow") || keep_next) kept += line;
        keep_next = line.starts_with("@flow") && line != "@flow end\n";
        at = end;
    }
    return kept;
}

// Paragraphs, list items, quotes and headings flow; code and tables stay.
TEST(FlowingText, MarkdownFlowsItsText) {
    const struct {
        const char* markdown;
        const char* flows;
    } cases[] = {
        {"one\ntwo\n\nthree\n", "@flow\none two\n@flow\nthree\n"},
        {"- a\n- b\n\n1. c\n",
         "@flow 2\n\u2022 a\n@flow end\n@flow 2\n\u2022 b\n@flow end\n@flow 3\n1. c\n@flow end\n"},
        {"> q\n>\n> r\n", "@flow 2\n\u2502 q\n@flow end\n@flow 2\n\u2502 r\n@flow end\n"},
        {"## S\n### Sub\n", "@flow\n{b}S{/b}\n@flow\n{b}Sub{/b}\n"},
        {"```\ncode\n```\n\n| a |\n|---|\n| b |\n", ""},
    };
    for (const auto& c : cases) {
        Imported imported;
        Diagnostics errors;
        ImportMarkdown(c.markdown, "m.md", 0, imported, errors);
        EXPECT_EQ(errors.size(), 0u) << c.markdown;
        EXPECT_EQ(Flows(imported.source), c.flows) << imported.source;
        std::string failure;
        testing::MustBind(imported.source, failure);
        EXPECT_EQ(failure, "") << c.markdown;
    }
}

// A man page's filled paragraphs are found by joining: a line goes on in
// the next where the next one's first word would not have fit behind it.
TEST(FlowingText, AManPageFlowsTheParagraphsManFilled) {
    const std::string page =
        "NAME\n"
        "       x - y\n"
        "\n"
        "DESCRIPTION\n"
        "       aaa bbb ccc ddd eee fff ggg hhh iii jjj kkk lll mmm nnn ooo ppp qqq\n"
        "       rrr sss\n"
        "       short\n"
        "       -l     a tagged paragraph whose text goes on under its text, not\n"
        "              under its tag\n"
        "              ok\n";
    Imported imported;
    Diagnostics errors;
    ImportManPage(page, "x.1", imported, errors);
    EXPECT_EQ(errors.size(), 0u);
    EXPECT_EQ(Flows(imported.source),
              "@flow 7\n       aaa bbb ccc ddd eee fff ggg hhh iii jjj kkk lll mmm nnn ooo ppp "
              "qqq\n@flow end\n@flow 14\n       -l     a tagged paragraph whose text goes on "
              "under its text, not\n@flow end\n");
    std::string failure;
    testing::MustBind(imported.source, failure);
    EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace tome::writer
